#pragma once

#include "instrument/ui/ScreenFrame.h"
#include "instrument/ui/Theme.h"

#include <array>
#include <string>
#include <vector>

namespace zui
{
    // What paints under the kit's panels (the editor with its photo): its fill colour and the
    // picture over the fill, at the owner's size; an invalid picture for a plain fill.
    class BackdropSource
    {
    public:
        virtual ~BackdropSource() = default;
        virtual juce::Colour backdropFill() const = 0;
        virtual juce::Image backdropPicture() const = 0;
    };

    // A titled panel with a weighted grid in which the pages place their controls: a 30-pixel
    // title band, a 14-pixel bottom margin, 8 pixels at the sides, each cell inset by 3 x 2.
    // The placed components stay owned by the caller.
    class Module : public juce::Component
    {
    public:
        struct Item
        {
            juce::Component* component = nullptr;
            int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
        };

        // Empty columnWeights become columns weights of 1.
        Module (const juce::String& title, juce::Colour colour, int columns, std::vector<float> rowWeights,
                std::vector<float> columnWeights = {});
        ~Module() override;

        // Places a component at a cell; spans that run past the grid end at its last line.
        void add (juce::Component& component, int column, int row, int columnSpan = 1, int rowSpan = 1);

        // The bounds every placed item gets in a module of the given bounds.
        static juce::Rectangle<int> cellBounds (juce::Rectangle<int> bounds,
                                                const std::vector<float>& rowWeights,
                                                const std::vector<float>& columnWeights, const Item& item);

        void paint (juce::Graphics&) override;
        void resized() override;

        // Inside a BackdropSource the panel keeps what lies under it and its own face as one
        // picture, drawn again when any of it changes, so a control repainting on it costs a
        // copy; on a scaled screen the picture is of the screen's own pixels (see ScreenFrame).
        // Its title goes to the text record each time the picture is drawn. The
        // picture is shared with every other panel in the process that shows the same (see
        // SharedPictures). How often that picture changed (drawn, or found shared), how often
        // this panel drew it itself, and whether the last paint used it.
        int pictureRedraws = 0;
        int pictureDraws = 0;
        bool paintedFromPicture = false;

        // Whether a paint into g draws the kept picture, which covers the whole panel.
        bool paintsFromPicture (const juce::Graphics& g) const;

        // The picture the last paint from it drew (invalid before one), and where it lies.
        const juce::Image& keptPicture() const { return picture; }
        const ScreenFrame& keptFrame() const { return shownKey.frame; }

        // Draws the kept picture ahead of its paint, as a paint of the window would, rows
        // from..from + rows of it a call (the next call goes on where the last stopped, or
        // starts again when what it shows changed in between). The row to go on from; -1 once
        // the picture is whole, kept already, found shared, or not kept here.
        int prepareRows (int from, int rows);

        juce::Colour colour;
        juce::String title;
        int columns;
        std::vector<float> rowWeights, columnWeights;
        std::vector<Item> placements;

        // Everything the kept picture shows.
        struct PictureKey
        {
            juce::Colour fill, colour;
            juce::ImagePixelData* backdrop = nullptr;
            juce::Point<int> corner;
            int width = 0, height = 0, theme = -1;
            float alpha = 0.0f;
            juce::String title;
            std::array<juce::uint32, 4> colours{};
            bool recorded = false;
            ScreenFrame frame;
            bool operator== (const PictureKey& o) const;
        };

    private:
        void drawPanel (juce::Graphics&);
        PictureKey pictureKey (const BackdropSource& source, const juce::Image& backdrop, const ScreenFrame& frame) const;
        void drawRows (juce::Image& into, const PictureKey& key, const juce::Image& backdrop, juce::Range<int> rows,
                       zfit::KeptNotes& texts);
        void takePicture (const PictureKey& key, const juce::Image& made, const zfit::KeptNotes& texts,
                          const juce::Image& backdrop);

        juce::Image picture;
        PictureKey shownKey;
        zfit::KeptNotes pictureTexts;
        // A picture prepareRows has begun, what it shows and its texts.
        juce::Image pending;
        PictureKey pendingKey;
        zfit::KeptNotes pendingTexts;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Module)
    };

    // A control of a panel that keeps its face: where the panel has just drawn its kept picture,
    // the control keeps itself, painted over that part of the panel's picture, as one opaque
    // picture, painted again only when it asks to be repainted (any change of its own or of a
    // child: a value, a state, a colour, its look), when it moves or changes size, or when the
    // panel's picture, the theme, the palette or the panel opacity change; it is kept while its
    // page is hidden. A whole paint of a page then costs a copy per control, and shows the same
    // pixels, as the control is painted onto what the screen holds under it (on a scaled screen,
    // onto the screen's own pixels as the panel's picture is); its texts go to the text record
    // each time the picture is drawn. Elsewhere (off a panel or see-through) it paints itself as
    // usual.
    class KeptFace : public juce::CachedComponentImage
    {
    public:
        explicit KeptFace (juce::Component& owner);

        // Gives the component a kept face (which it owns).
        static void keep (juce::Component& component);

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>&) override;
        void releaseResources() override;

        // How often the picture changed (painted, or found shared), how often this face painted
        // it itself, and whether the last paint drew it.
        int redraws = 0;
        int draws = 0;
        bool paintedFromPicture = false;

        // What the face of this control shows beyond its place, its panel and the palette,
        // appended to key: the kind, state and texts of it and its children. False for a
        // control whose face may show more than that names (a kind the kit does not know); its
        // face is then never shared.
        static bool describe (const juce::Component& control, std::string& key);

    private:
        struct Key
        {
            const Module* panel = nullptr;
            const juce::ImagePixelData* panelPicture = nullptr;
            int panelRedraws = -1, theme = -1;
            float panelAlpha = -1.0f;
            juce::Rectangle<int> bounds;
            juce::Point<int> inWindow;
            juce::uint32 palette = 0;
            bool recorded = false;
            ScreenFrame frame;
            bool operator== (const Key& o) const;
        };

        juce::Component& owner;
        juce::Image picture;
        zfit::KeptNotes pictureTexts;
        Key shownKey;
        std::string shownName; // the shared key of the picture shown; empty when not shared
        bool stale = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeptFace)
    };

    // The panels' and faces' pictures, kept by everything they show and shared by every content
    // in the process, so an editor opened again, a page shown in a rebuilt content or a page
    // prepared ahead finds them ready. Each entry holds the pictures its key names by address
    // (the photo under a panel, the panel under a face), so no other picture takes that address
    // while it lives. The least recently used go once they pass a size. Message thread only.
    namespace sharedPictures
    {
        // Forgets every picture (the next paints draw theirs anew).
        void forget();

        // How many pictures are kept, and their bytes.
        int count();
        size_t bytes();

        // How often a paint found its picture kept (for tests).
        int hits();

        // The picture kept under key, with the texts drawn into it; false when none is.
        bool find (const std::string& key, juce::Image& picture, zfit::KeptNotes& texts);

        // Keeps a picture under key; held is what the key names by address.
        void keep (const std::string& key, const juce::Image& picture, const zfit::KeptNotes& texts,
                   const juce::Image& held);

        // Appends a value's bytes to a key.
        template <typename T>
        void append (std::string& key, const T& value)
        {
            key.append (reinterpret_cast<const char*> (&value), sizeof (T));
        }
    } // namespace sharedPictures
} // namespace zui
