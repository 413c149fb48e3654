/*
 * Lays controls out on a panel's weighted grid and paints panels and controls from kept pictures.
 * A Module draws its face over its part of the backdrop into an image; a KeptFace does the same
 * for one control, over the picture its panel has just painted, so the panel has to paint first.
 * Both look in the shared Store under a key made of the bytes of what affects the picture, and
 * draw just when nothing fits. prepareRows() makes a panel's picture in slices ahead of the paint.
 * The shared objects are singletons without locks, so all this belongs on one thread.
 */
#include "instrument/ui/Module.h"
#include "instrument/ui/Controls.h"
#include "platform/TextFit.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <typeinfo>
#include <unordered_map>

namespace zui
{
    namespace
    {
        // n + 1 lines from start over length, spaced by the weights.
        std::vector<float> gridLines (float start, float length, const std::vector<float>& weights)
        {
            // From 10 over 80 with weights 1 and 3 the lines are 10, 30 and 90. If the weights add
            // up to nothing, all lines stay at the start and the cells are empty.
            std::vector<float> lines{start};
            const float sum = std::accumulate (weights.begin(), weights.end(), 0.0f);
            for (float w : weights)
                lines.push_back (lines.back() + (sum > 0.0f ? w * length / sum : 0.0f));
            return lines;
        }

        int roundEven (float v)
        {
            // In the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and 3.5
            // becomes 4.
            return (int)std::nearbyint (v);
        }

        void screw (juce::Graphics& g, float sx, float sy)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa9aeb6), sx - 3.0f, sy - 3.0f,
                                                     juce::Colour (0xff4a4e55), sx + 3.0f, sy + 3.0f, false));
            g.fillEllipse (sx - 3.5f, sy - 3.5f, 7.0f, 7.0f);
            g.setColour (juce::Colour (0xff2a2d32));
            g.drawLine (sx - 2.5f, sy + 1.0f, sx + 2.5f, sy - 1.0f, 1.2f);
        }
    } // namespace

    namespace
    {
        // The bytes of a key: values appended as they are, texts with their length.
        struct KeyWriter
        {
            std::string& out;

            // Copies the object's memory, so it suits plain values without padding; padding bytes
            // could make equal values give different keys.
            template <typename T>
            KeyWriter& raw (const T& v)
            {
                char bytes[sizeof (T)];
                std::memcpy (bytes, &v, sizeof (T));
                out.append (bytes, sizeof (T));
                return *this;
            }
            KeyWriter& text (const juce::String& t)
            {
                const auto utf8 = t.toRawUTF8();
                const auto n = std::strlen (utf8);
                // The length goes first so that neighbouring texts cannot run together: "ab" with
                // "c" and "a" with "bc" give different bytes.
                raw (n);
                out.append (utf8, n);
                return *this;
            }
            KeyWriter& rect (juce::Rectangle<int> r) { return raw (r.getX()).raw (r.getY()).raw (r.getWidth()).raw (r.getHeight()); }
        };

        struct SharedPicture
        {
            juce::Image picture;
            zfit::KeptNotes texts;
            // As long as the entry holds this image its address cannot be given to another one, so
            // an old key cannot match a new picture by chance.
            juce::Image held; // what the key names by address
            juce::uint64 used = 0;
        };

        // A cache of finished pictures that drops the least recently used ones when their pixels
        // exceed maxBytes. The framework deletes it at shutdown, and the destructor then clears
        // the singleton's pointer.
        struct Store : juce::DeletedAtShutdown
        {
            ~Store() override { clearSingletonInstance(); }

            static constexpr size_t maxBytes = (size_t) 64 << 20;

            static size_t sizeOf (const juce::Image& i)
            {
                // An estimate from size and format: 330 by 600 in RGB counts as 594000 bytes. Held
                // images and texts are not counted.
                return (size_t) i.getWidth() * (size_t) i.getHeight() * (i.getFormat() == juce::Image::RGB ? 3u : 4u);
            }

            // The pointer leads into the map and is good until the next add() or forget(), either
            // of which may erase the entry; callers copy what they need at once.
            const SharedPicture* find (const std::string& key)
            {
                const auto it = entries.find (key);
                if (it == entries.end())
                    return nullptr;
                it->second.used = ++clock;
                ++hits;
                return &it->second;
            }

            void add (const std::string& key, const juce::Image& picture, const zfit::KeptNotes& texts, const juce::Image& held)
            {
                auto& e = entries[key];
                // For a new key the entry's picture is still empty and counts 0; for a known key
                // the old size has to leave the total before the picture is replaced.
                total -= sizeOf (e.picture);
                e = {picture, texts, held, ++clock};
                total += sizeOf (picture);
                // The entry just added has the highest clock value, so it is never the oldest
                // while others remain. The last entry stays even when it alone is over the limit.
                while (total > maxBytes && entries.size() > 1)
                {
                    auto oldest = entries.begin();
                    for (auto it = entries.begin(); it != entries.end(); ++it)
                        if (it->second.used < oldest->second.used)
                            oldest = it;
                    total -= sizeOf (oldest->second.picture);
                    entries.erase (oldest);
                }
            }

            void forget()
            {
                // Images are reference counted, so pictures still shown by panels and controls
                // survive this.
                entries.clear();
                total = 0;
            }

            std::unordered_map<std::string, SharedPicture> entries;
            size_t total = 0;
            juce::uint64 clock = 0;
            int hits = 0;

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Store)
        };

        JUCE_IMPLEMENT_SINGLETON (Store)
    } // namespace

    namespace sharedPictures
    {
        void forget() { Store::getInstance()->forget(); }
        int count() { return (int) Store::getInstance()->entries.size(); }
        size_t bytes() { return Store::getInstance()->total; }
        int hits() { return Store::getInstance()->hits; }

        // Copies the entry out, which spares the caller the Store's pointer. On a miss both
        // outputs are left as they were.
        bool find (const std::string& key, juce::Image& picture, zfit::KeptNotes& texts)
        {
            const auto* shared = Store::getInstance()->find (key);
            if (shared == nullptr)
                return false;
            picture = shared->picture;
            texts = shared->texts;
            return true;
        }

        // If the key contains the address of an image, that image has to be passed as held.
        void keep (const std::string& key, const juce::Image& picture, const zfit::KeptNotes& texts,
                   const juce::Image& held)
        {
            Store::getInstance()->add (key, picture, texts, held);
        }
    } // namespace sharedPictures

    Module::Module (const juce::String& t, juce::Colour c, int numColumns, std::vector<float> rows,
                    std::vector<float> cols)
        : colour (c), title (t), columns (numColumns), rowWeights (std::move (rows)),
          columnWeights (std::move (cols))
    {
        // Without weights the columns are equally wide. With weights, their number and not
        // numColumns decides the grid.
        if (columnWeights.empty())
            columnWeights.assign ((size_t)std::max (columns, 0), 1.0f);
    }

    Module::~Module() = default;

    void Module::add (juce::Component& component, int column, int row, int columnSpan, int rowSpan)
    {
        // Adding places nothing yet: the control gets its bounds at the next resized().
        placements.push_back ({&component, column, row, columnSpan, rowSpan});
        addAndMakeVisible (component);
        // The kit's controls change only when they are used or the host moves them, and the
        // panels' texts only when they are set.
        if (component.getCachedComponentImage() == nullptr
            && (dynamic_cast<Knob*> (&component) != nullptr || dynamic_cast<Toggle*> (&component) != nullptr
                || dynamic_cast<Choice*> (&component) != nullptr || dynamic_cast<Segmented*> (&component) != nullptr
                || dynamic_cast<juce::Button*> (&component) != nullptr
                || dynamic_cast<juce::Slider*> (&component) != nullptr || typeid (component) == typeid (juce::Label)))
            KeptFace::keep (component);
    }

    juce::Rectangle<int> Module::cellBounds (juce::Rectangle<int> r, const std::vector<float>& rows,
                                             const std::vector<float>& cols, const Item& item)
    {
        // The grid leaves 30 at the top for the title, 14 at the bottom and 8 at each side. In a
        // panel of 316 by 344 at the origin with three equal columns and row weights 1 and 2, the
        // cell at column 1, row 1 starts at 108, 130 and the item gets 111, 132, 94 by 196.
        const auto ys = gridLines ((float)r.getY() + 30.0f, (float)std::max (r.getHeight() - 44, 0), rows);
        const auto xs = gridLines ((float)r.getX() + 8.0f, (float)std::max (r.getWidth() - 16, 0), cols);
        const int numRows = (int)rows.size(), numCols = (int)cols.size();
        if (numRows == 0 || numCols == 0)
            return {};
        // A cell outside the grid is taken as its last cell rather than read past the lines.
        const int column = juce::jlimit (0, numCols - 1, item.column);
        const int row = juce::jlimit (0, numRows - 1, item.row);
        // A span that runs past the grid ends at the last line, and a span of zero or less gives
        // an empty size.
        const int ce = juce::jlimit (column, numCols, column + item.columnSpan);
        const int re = juce::jlimit (row, numRows, row + item.rowSpan);
        const float x0 = xs[(size_t)column], y0 = ys[(size_t)row];
        return {roundEven (x0 + 3.0f), roundEven (y0 + 2.0f),
                roundEven (std::max (xs[(size_t)ce] - x0 - 6.0f, 0.0f)),
                roundEven (std::max (ys[(size_t)re] - y0 - 4.0f, 0.0f))};
    }

    void Module::resized()
    {
        for (const auto& item : placements)
            if (item.component != nullptr)
                item.component->setBounds (cellBounds (getLocalBounds(), rowWeights, columnWeights, item));
    }

    bool Module::PictureKey::operator== (const PictureKey& o) const
    {
        // The frame is compared by matches(), and paint() copies the new position over after a
        // match. A field added to the key belongs here and in nameOf(), or pictures that differ
        // would be taken for the same.
        return fill == o.fill && colour == o.colour && backdrop == o.backdrop && corner == o.corner
               && width == o.width && height == o.height && theme == o.theme && alpha == o.alpha && title == o.title
               && colours == o.colours && recorded == o.recorded && frame.matches (o.frame);
    }

    Module::PictureKey Module::pictureKey (const BackdropSource& source, const juce::Image& backdrop,
                                           const ScreenFrame& frame) const
    {
        // Has to cover what drawRows() and drawPanel() read; a value left out would leave an old
        // picture on show after it changed.
        PictureKey key;
        key.frame = frame;
        key.fill = source.backdropFill();
        key.colour = colour;
        // The backdrop is known by its pixel data's address, not its content, so drawing into the
        // same image again would go unnoticed here.
        key.backdrop = backdrop.getPixelData();
        // Where the panel's top left lies on the backdrop's owner, which decides the part of the
        // backdrop that shows through.
        key.corner = dynamic_cast<const juce::Component&> (source).getLocalPoint (this, juce::Point<int>());
        key.width = getWidth();
        key.height = getHeight();
        key.theme = theme;
        key.alpha = moduleAlpha();
        key.title = title;
        // The actual colours as well as the theme number, so a changed palette under the same
        // theme still gives a new picture.
        key.colours = {Colours::panel.getARGB(), Colours::panel2.getARGB(), Colours::text.getARGB(),
                       outlineCol().getARGB()};
        key.recorded = zfit::recording();
        return key;
    }

    namespace
    {
        std::string nameOf (const Module::PictureKey& key)
        {
            std::string name;
            KeyWriter w {name};
            w.raw (key.fill.getARGB()).raw (key.colour.getARGB()).raw (key.backdrop).raw (key.corner.x).raw (key.corner.y);
            w.raw (key.width).raw (key.height).raw (key.theme).raw (key.alpha).raw (key.colours).raw (key.recorded);
            w.raw (key.frame.key());
            w.text (key.title);
            return name;
        }
    } // namespace

    namespace
    {
        // The backdrop's picture on the screen's pixels, over its fill, as the owner's paint
        // resamples it there: made once for all the panels on a scaled screen, which copy their
        // parts of it. The last one made is kept.
        struct ScreenBackdrop : juce::DeletedAtShutdown
        {
            ~ScreenBackdrop() override { clearSingletonInstance(); }

            // Holding the source keeps its pixel data alive, which makes the comparison with the
            // next backdrop reliable.
            juce::Image source, picture;
            juce::uint32 fill = 0;
            juce::uint64 frame = 0;
            ScreenFrame at;

            // The picture, and where it lies in the panel's picture.
            static std::pair<const ScreenBackdrop&, juce::Point<int>> of (const juce::Image& backdrop, juce::Colour fill,
                                                                        const ScreenFrame& panel, juce::Point<int> corner)
            {
                auto& kept = *getInstance();
                // The owner's coordinates to the panel's picture's pixels.
                const auto toPanel = juce::AffineTransform::translation ((float) -corner.x, (float) -corner.y)
                                         .followedBy (panel.toPicture);
                // With a corner at 338, 0 and a plain scale of 1.5, the owner's x of 338 lands on
                // 0 in the panel's picture and its x of 0 on -507, so the position returned is
                // usually negative.
                const auto frame = ScreenFrame::onScreenOf (backdrop.getBounds(), toPanel);
                // There is one slot: panels on the same backdrop, fill and frame key share it, and
                // a change of one of them makes the picture anew.
                if (kept.source != backdrop || kept.fill != fill.getARGB() || kept.frame != frame.key() || ! kept.picture.isValid())
                {
                    kept.picture = juce::Image (juce::Image::RGB, std::max (frame.width, 1), std::max (frame.height, 1), false);
                    juce::Graphics g (kept.picture);
                    // The new image is not cleared, so the fill has to cover it before the
                    // backdrop, which may be translucent, goes on top.
                    g.fillAll (fill);
                    g.addTransform (frame.toPicture);
                    g.drawImageAt (backdrop, 0, 0);
                    kept.source = backdrop;
                    kept.fill = fill.getARGB();
                    kept.frame = frame.key();
                    kept.at = frame;
                }
                // The position comes from this call's frame, not from the kept one, since panels
                // sharing the picture lie at different places on it.
                return {kept, frame.at};
            }

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ScreenBackdrop)
        };

        JUCE_IMPLEMENT_SINGLETON (ScreenBackdrop)
    } // namespace

    void Module::drawRows (juce::Image& into, const PictureKey& key, const juce::Image& backdrop,
                           juce::Range<int> rows, zfit::KeptNotes& texts)
    {
        juce::Graphics pg (into);
        // Set before any transform, so the rows are counted in pixels of the picture. The drawing
        // is otherwise the same for each slice, so slices join without a seam.
        pg.reduceClipRegion (0, rows.getStart(), into.getWidth(), rows.getLength());
        pg.fillAll (key.fill);
        if (backdrop.isValid() && key.frame.onScreen)
        {
            // Its part of the backdrop as the owner resamples it onto the screen.
            const auto [screen, at] = ScreenBackdrop::of (backdrop, key.fill, key.frame, key.corner);
            // If the whole backdrop cannot lie on the screen's pixels, the panel resamples its own
            // part. The saved state takes that transform off again, or the one set for the face
            // below would be applied on top of it.
            if (screen.at.onScreen)
                pg.drawImageAt (screen.picture, at.x, at.y);
            else
            {
                const juce::Graphics::ScopedSaveState saved (pg);
                pg.addTransform (key.frame.toPicture);
                pg.drawImageAt (backdrop, -key.corner.x, -key.corner.y);
            }
        }
        pg.addTransform (key.frame.toPicture);
        // Away from the screen's pixels the backdrop goes through the same transform as the face.
        if (backdrop.isValid() && ! key.frame.onScreen)
            pg.drawImageAt (backdrop, -key.corner.x, -key.corner.y);
        // Every row draws the whole face clipped, so each takes all its texts.
        const zfit::KeptNotes::Keep keep (texts);
        drawPanel (pg);
    }

    void Module::takePicture (const PictureKey& key, const juce::Image& made, const zfit::KeptNotes& texts,
                              const juce::Image& backdrop)
    {
        picture = made;
        pictureTexts = texts;
        // The key names the backdrop by address, so the entry is given the backdrop to hold.
        Store::getInstance()->add (nameOf (key), picture, pictureTexts, backdrop);
        shownKey = key;
        // pictureRedraws counts every change of the shown picture, including those taken from the
        // Store, and is part of the controls' keys. pictureDraws counts just the pictures really
        // drawn.
        ++pictureRedraws;
        ++pictureDraws;
    }

    void Module::paint (juce::Graphics& g)
    {
        auto* source = findParentComponentOfClass<BackdropSource>();
        // Kept for the children, which the framework paints after this method: KeptFace builds on
        // the panel's picture only when this is set. It also covers a null source, which is not
        // used before this test.
        paintedFromPicture = paintsFromPicture (g);
        if (! paintedFromPicture)
        {
            drawPanel (g);
            return;
        }
        const auto backdrop = source->backdropPicture();
        const auto key = pictureKey (*source, backdrop, ScreenFrame::ofPaint (g, getLocalBounds()));
        if (key == shownKey && picture.isValid())
            shownKey.frame.at = key.frame.at;   // where this paint has it on the screen
        else
        {
            // A picture half made by prepareRows() is given up, since this paint gets a whole one
            // itself.
            pending = {};
            // Another panel with the same key, or this one earlier, may have made the picture
            // already.
            if (const auto* shared = Store::getInstance()->find (nameOf (key)))
            {
                picture = shared->picture;
                pictureTexts = shared->texts;
                shownKey = key;
                ++pictureRedraws;
            }
            else
            {
                juce::Image made (juce::Image::RGB, key.frame.width, key.frame.height, false);
                zfit::KeptNotes texts;
                drawRows (made, key, backdrop, {0, key.frame.height}, texts);
                takePicture (key, made, texts, backdrop);
            }
        }
        shownKey.frame.draw (g, picture);
        // Copying an image makes no text calls, so the notes kept with the picture stand in for
        // them.
        pictureTexts.replay();
    }

    // Works through the picture in steps: start with 0, pass back what it returns, and stop at -1.
    // At a height of 300 and 128 rows a step it returns 128, then 256, then -1. It also returns -1
    // when there is nothing to prepare, and the finished picture is the one paint() will find.
    int Module::prepareRows (int from, int rows)
    {
        auto* source = findParentComponentOfClass<BackdropSource>();
        if (! keptPictures || source == nullptr || getWidth() <= 0 || getHeight() <= 0)
            return -1;
        const auto backdrop = source->backdropPicture();
        // On the pixels the window's paint will find.
        const auto key = pictureKey (*source, backdrop, ScreenFrame::ofPlace (*this, getLocalBounds()));
        if (key == shownKey && picture.isValid())
            return -1;
        // Starts over at the top if the key changed between two steps; otherwise the upper and
        // lower rows would show different states.
        if (from <= 0 || ! pending.isValid() || ! (pendingKey == key))
        {
            if (const auto* shared = Store::getInstance()->find (nameOf (key)))
            {
                picture = shared->picture;
                pictureTexts = shared->texts;
                shownKey = key;
                ++pictureRedraws;
                pending = {};
                return -1;
            }
            from = 0;
            pending = juce::Image (juce::Image::RGB, key.frame.width, key.frame.height, false);
            pendingKey = key;
        }
        // At least one row a step, so a caller looping until -1 gets there even with rows at 0 or
        // less.
        const int end = std::min (key.frame.height, from + std::max (1, rows));
        drawRows (pending, key, backdrop, {from, end}, pendingTexts);
        if (end < key.frame.height)
            return end;
        takePicture (key, pending, pendingTexts, backdrop);
        // Lets go of the second reference, so the next preparation starts with an image of its
        // own.
        pending = {};
        return -1;
    }

    // Asked by paint() and again by the controls with their own graphics context.
    bool Module::paintsFromPicture (const juce::Graphics& g) const
    {
        // Under a scale only where the picture can lie on the screen's pixels.
        return keptPictures && findParentComponentOfClass<BackdropSource>() != nullptr && getWidth() > 0
               && getHeight() > 0
               && (g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f
                   || ScreenFrame::ofPaint (g, getLocalBounds()).onScreen);
    }

    //==============================================================================
    namespace
    {
        // One picture the size of the window the faces are painted in, shared by them all.
        struct Canvas : juce::DeletedAtShutdown
        {
            ~Canvas() override { clearSingletonInstance(); }

            static juce::Image& get() { return getInstance()->image; }

            juce::Image image;

            JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Canvas)
        };

        JUCE_IMPLEMENT_SINGLETON (Canvas)
    } // namespace

    KeptFace::KeptFace (juce::Component& c) : owner (c) {}

    // The component takes ownership of the new object, so the reference to the owner stays valid
    // for as long as the object lives.
    void KeptFace::keep (juce::Component& component)
    {
        component.setCachedComponentImage (new KeptFace (component));
    }

    bool KeptFace::Key::operator== (const Key& o) const
    {
        return panel == o.panel && panelPicture == o.panelPicture && panelRedraws == o.panelRedraws && theme == o.theme && panelAlpha == o.panelAlpha && bounds == o.bounds
               && palette == o.palette && inWindow == o.inWindow && recorded == o.recorded && frame.matches (o.frame);
    }

    bool KeptFace::invalidateAll()
    {
        // Returning true lets the framework pass the repaint on to the window; false would stop it
        // here.
        stale = true;
        return true;
    }

    bool KeptFace::invalidate (const juce::Rectangle<int>&)
    {
        // The face is kept as one picture, so a change to a part of it makes all of it stale.
        stale = true;
        return true;
    }

    void KeptFace::releaseResources()
    {
        // Called when the control or a panel or page holding it is hidden: the picture is kept
        // for when it shows again. A control hidden itself asks to be repainted when it shows,
        // and one under a hidden holder still marks its picture stale when it changes.
    }

    void KeptFace::paint (juce::Graphics& g)
    {
        auto* panel = dynamic_cast<Module*> (owner.getParentComponent());
        const auto& under = panel != nullptr ? panel->keptPicture() : juce::Image();
        const auto* panelFrame = panel != nullptr ? &panel->keptFrame() : nullptr;
        // The panel's picture serves as background only if the panel painted from it, it fits the
        // panel's present size and the control is opaque. Otherwise the control is painted
        // directly, which does not come back to this method.
        paintedFromPicture = panel != nullptr && panel->paintedFromPicture && under.isValid()
                             && panelFrame->area == panel->getLocalBounds() && under.getWidth() == panelFrame->width
                             && under.getHeight() == panelFrame->height && owner.getAlpha() >= 1.0f
                             && owner.getWidth() > 0 && owner.getHeight() > 0 && panel->paintsFromPicture (g);
        if (! paintedFromPicture)
        {
            owner.paintEntireComponent (g, false);
            return;
        }
        Key key;
        key.panel = panel;
        key.panelPicture = under.getPixelData();
        key.panelRedraws = panel->pictureRedraws;
        key.theme = theme;
        key.panelAlpha = panelAlpha;
        key.bounds = owner.getBoundsInParent();
        // The palette folded into one number by xor and multiply, in a fixed order, so the same
        // colours in other roles give another value.
        juce::uint32 palette = 2166136261u;
        for (const auto& c : {Colours::bg, Colours::panel, Colours::panel2, Colours::text, Colours::dimText, Colours::osc,
                              Colours::filter, Colours::env, Colours::mod, Colours::fx, Colours::seq, Colours::voice,
                              Colours::meter, Colours::live})
            palette = (palette ^ c.getARGB()) * 16777619u;
        key.palette = palette;
        key.recorded = zfit::recording();
        // Painted where the window's whole paint puts it, so its paths round to the same pixels:
        // on a scaled screen onto the screen's pixels the face covers, over the panel's picture
        // of them (which the panel has just drawn in this paint).
        const auto frame = ScreenFrame::ofPaint (g, owner.getLocalBounds());
        // Face and panel have to be on the same pixel grid, or the panel's picture could not be
        // copied under the control without resampling.
        if (frame.onScreen != panelFrame->onScreen)
        {
            owner.paintEntireComponent (g, false);
            paintedFromPicture = false;
            return;
        }
        key.frame = frame;
        // On the screen, where it lies on the panel's picture: the same for every paint.
        key.inWindow = frame.onScreen ? frame.at - panelFrame->at
                                      : owner.getTopLevelComponent()->getLocalPoint (&owner, juce::Point<int>());
        if (stale || ! (key == shownKey) || ! picture.isValid())
        {
            const auto w = frame.width, h = frame.height;
            // On the screen, at its place in the window where the paint is the window's (a paint
            // of a repainted area starts its picture where the area does), else where the paint
            // puts it.
            auto at = key.inWindow;
            if (frame.onScreen)
            {
                const auto placed = ScreenFrame::ofPlace (owner, owner.getLocalBounds());
                // When the two frames do not match, the position from the paint itself is used.
                at = placed.onScreen && placed.matches (frame) ? placed.at : frame.at;
            }
            // The canvas starts at 0, 0, so a face that begins left of it or above it would be cut
            // off; it is painted directly.
            if (at.x < 0 || at.y < 0)
            {
                owner.paintEntireComponent (g, false);
                paintedFromPicture = false;
                return;
            }
            // Shared by everything it shows: the panel's picture under it (by address, held by
            // the entry), its place in the panel and the window, the look, and its own state.
            std::string name;
            // The control's own state goes in first and its surroundings after it. When describe()
            // gives up, the name may be half written, so it is cleared and the picture stays
            // private to this control.
            if (describe (owner, name))
            {
                KeyWriter kw {name};
                kw.raw (key.panelPicture).raw (key.theme).raw (key.panelAlpha).rect (key.bounds);
                kw.raw (key.inWindow.x).raw (key.inWindow.y).raw (key.palette).raw (key.recorded).raw (key.frame.key());
            }
            else
                name.clear();
            if (! name.empty() && name == shownName && picture.isValid())
            {
                // Asked to repaint, but it shows what it showed.
                shownKey = key;
                stale = false;
                frame.draw (g, picture);
                pictureTexts.replay();
                return;
            }
            auto& store = *Store::getInstance();
            // Finds looks made earlier: a button the mouse has left gets its former picture back
            // without being drawn. Only redraws goes up, not draws.
            if (const auto* shared = name.empty() ? nullptr : store.find (name))
            {
                picture = shared->picture;
                pictureTexts = shared->texts;
                shownKey = key;
                shownName = name;
                stale = false;
                ++redraws;
                frame.draw (g, picture);
                pictureTexts.replay();
                return;
            }
            auto& canvas = Canvas::get();
            // Grows and never shrinks: at 800 by 600, a face 60 wide at x 780 makes it 840 wide.
            // The old content is lost, which does no harm because a face lays its own background
            // first.
            if (canvas.getWidth() < at.x + w || canvas.getHeight() < at.y + h)
                canvas = juce::Image (juce::Image::RGB, std::max (canvas.getWidth(), at.x + w),
                                      std::max (canvas.getHeight(), at.y + h), false);
            {
                juce::Graphics cg (canvas);
                cg.reduceClipRegion ({at.x, at.y, w, h});
                // Gathers the texts of this drawing so that later copies of the picture can replay
                // them.
                const zfit::KeptNotes::Keep keep (pictureTexts);
                if (frame.onScreen)
                {
                    // The panel's picture where it lies, the control over it through the
                    // screen's transform.
                    cg.drawImageAt (under, at.x - key.inWindow.x, at.y - key.inWindow.y);
                    cg.addTransform (frame.toPicture.translated ((float) at.x, (float) at.y));
                }
                else
                {
                    // Unscaled, the panel begins at the face's place less its offset in the panel:
                    // with the face at 400, 90 and bounds starting at 11, 32 the panel's picture
                    // goes to 389, 58.
                    cg.drawImageAt (under, at.x - key.bounds.getX(), at.y - key.bounds.getY());
                    cg.setOrigin (at);
                }
                owner.paintEntireComponent (cg, false);
            }
            // A picture the store shares is never drawn over.
            if (picture.getWidth() != w || picture.getHeight() != h || ! shownName.empty()
                || picture.getReferenceCount() > 1)
                picture = juce::Image (juce::Image::RGB, w, h, false);
            {
                // Cuts the face out of the canvas, which the next control will draw over.
                juce::Graphics pg (picture);
                pg.drawImageAt (canvas, -at.x, -at.y);
            }
            // The name contains the address of the panel's picture, so the entry holds that
            // picture.
            if (! name.empty())
                store.add (name, picture, pictureTexts, under);
            shownKey = key;
            // Empty for a picture that is not shared; that is what allows the next redraw to reuse
            // the image, if nothing else refers to it.
            shownName = name;
            stale = false;
            ++redraws;
            ++draws;
        }
        frame.draw (g, picture);
        pictureTexts.replay();
    }

    // Appends to the key what a control shows and returns false for a type it does not know. Types
    // are compared exactly, so a subclass that may paint differently is refused. State that
    // changes a control's look has to be written here, or an outdated picture would be found for
    // it.
    bool KeptFace::describe (const juce::Component& c, std::string& key)
    {
        KeyWriter w {key};
        const auto& type = typeid (c);
        w.text (type.name()).text (typeid (c.getLookAndFeel()).name()).rect (c.getBounds());
        w.raw (c.isVisible()).raw (c.isEnabled()).raw (c.getAlpha()).raw (c.isMouseOver (false));
        w.raw (c.isMouseButtonDown (false)).raw (c.hasKeyboardFocus (false));
        // Colours set on the control, and the marks the look reads ("solid", "bipolar").
        const auto& properties = c.getProperties();
        // The count goes before the pairs, so the end of the list cannot be confused with what
        // follows.
        w.raw (properties.size());
        for (int i = 0; i < properties.size(); ++i)
        {
            w.text (properties.getName (i).toString());
            const auto& v = *properties.getVarPointerAt (i);
            if (v.isInt() || v.isInt64() || v.isBool())
                w.raw ((juce::int64) v);
            else if (v.isDouble())
                w.raw ((double) v);
            else
                w.text (v.toString());
        }

        // The colours its look gives it where it has none of its own (those are among its
        // properties above): the look took the palette and panel opacity of the moment it was made.
        const auto& look = c.getLookAndFeel();
        const auto colours = [&] (std::initializer_list<int> ids)
        {
            for (const int id : ids)
                w.raw (look.findColour (id).getARGB());
        };

        // Knob and Choice add just their label here; the state of their child components enters
        // through the loop at the end.
        if (type == typeid (Knob))
            w.text (static_cast<const Knob&> (c).label);
        else if (type == typeid (Choice))
            w.text (static_cast<const Choice&> (c).label);
        else if (type == typeid (Segmented))
        {
            const auto& s = static_cast<const Segmented&> (c);
            w.text (s.labels.joinIntoString ("\n")).raw (s.colour.getARGB()).raw (s.index);
        }
        else if (type == typeid (StepColumn))
        {
            const auto& s = static_cast<const StepColumn&> (c);
            w.raw (s.step).raw (s.current).raw (s.inRange);
        }
        else if (type == typeid (juce::TextButton) || type == typeid (juce::ToggleButton))
        {
            // The cast drops const for the calls below, which only read the button.
            auto& b = const_cast<juce::Button&> (static_cast<const juce::Button&> (c));
            w.text (b.getButtonText()).raw (b.getToggleState()).raw ((int) b.getState());
            w.raw (b.getConnectedEdgeFlags());
            colours ({juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                      juce::TextButton::textColourOffId, juce::TextButton::textColourOnId,
                      juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId,
                      juce::ToggleButton::tickDisabledColourId});
        }
        else if (type == typeid (juce::Slider))
        {
            auto& s = const_cast<juce::Slider&> (static_cast<const juce::Slider&> (c));
            const auto rotary = s.getRotaryParameters();
            w.raw (s.getValue()).raw (s.getMinimum()).raw (s.getMaximum()).raw (s.getSkewFactor());
            // The proportion is stored next to the value because a slider may map its range in a
            // way that the limits and the skew do not tell.
            w.raw (s.valueToProportionOfLength (s.getValue())).raw ((int) s.getSliderStyle());
            w.raw ((int) s.getTextBoxPosition()).raw (rotary.startAngleRadians).raw (rotary.endAngleRadians);
            w.raw (rotary.stopAtEnd).raw (s.isMouseOverOrDragging()).raw (s.getThumbBeingDragged());
            colours ({juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
                      juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId,
                      juce::Slider::textBoxTextColourId, juce::Slider::textBoxBackgroundColourId,
                      juce::Slider::textBoxOutlineColourId});
        }
        else if (type == typeid (juce::ComboBox))
        {
            const auto& b = static_cast<const juce::ComboBox&> (c);
            // Text and id are both needed: the text of an editable box need not belong to the
            // selected item.
            w.text (b.getText()).raw (b.getSelectedId()).raw (b.isPopupActive()).raw (b.isTextEditable());
            w.text (b.getTextWhenNothingSelected());
            colours ({juce::ComboBox::backgroundColourId, juce::ComboBox::textColourId, juce::ComboBox::outlineColourId,
                      juce::ComboBox::buttonColourId, juce::ComboBox::arrowColourId,
                      juce::ComboBox::focusedOutlineColourId});
        }
        else if (type == typeid (juce::Label))
        {
            const auto& l = static_cast<const juce::Label&> (c);
            const auto font = l.getFont();
            // A label being edited holds a text editor as its child, a type not listed here, so it
            // ends up without a shared picture.
            w.text (l.getText()).raw (l.isBeingEdited()).raw (l.getJustificationType().getFlags());
            w.text (font.getTypefaceName()).text (font.getTypefaceStyle()).raw (font.getHeight());
            w.raw (font.getHorizontalScale()).raw (font.getExtraKerningFactor()).raw (font.getStyleFlags());
            w.raw (l.getMinimumHorizontalScale()).raw (l.getBorderSize().getTop()).raw (l.getBorderSize().getLeft());
            w.raw (l.getBorderSize().getBottom()).raw (l.getBorderSize().getRight());
            colours ({juce::Label::backgroundColourId, juce::Label::textColourId, juce::Label::outlineColourId});
        }
        else if (type != typeid (Toggle))
            return false;

        // Children follow in their order, into the same key. One child of an unknown type makes
        // the whole control unshareable.
        w.raw (c.getNumChildComponents());
        for (auto* child : c.getChildren())
            if (! describe (*child, key))
                return false;
        return true;
    }

    void Module::drawPanel (juce::Graphics& g)
    {
        const auto local = getLocalBounds().toFloat();
        // The inset of half a pixel puts the one pixel outline on whole pixels: a line centred on
        // 0.5 covers 0 to 1.
        const juce::Rectangle<float> b (0.5f, 0.5f, std::max (local.getWidth() - 1.0f, 0.0f),
                                        std::max (local.getHeight() - 1.0f, 0.0f));
        const float a = moduleAlpha();
        const bool delta = theme == 2;

        // The panel's opacity is in both gradient colours, so the backdrop drawn before shows
        // through.
        g.setGradientFill (juce::ColourGradient (Colours::panel.brighter (0.06f).withAlpha (a), 0.0f, 0.0f,
                                                 Colours::panel2.withAlpha (a), 0.0f, b.getBottom(), false));
        g.fillRoundedRectangle (b, 6.0f);

        if (! delta)
        {
            g.setColour (juce::Colours::white.withAlpha (0.012f));
            // Starts at 3.5 and is cut to whole rows, which gives lines at 3, 6, 9 and so on.
            for (float y = b.getY() + 3.0f; y < b.getBottom(); y += 3.0f)
                g.drawHorizontalLine ((int)y, b.getX() + 2.0f, b.getRight() - 2.0f);
        }

        g.setColour (delta ? juce::Colours::white.withAlpha (0.8f) : outlineCol());
        g.drawRoundedRectangle (b, 6.0f, delta ? 1.3f : 1.0f);

        g.setColour (colour);
        g.fillRoundedRectangle (b.getX() + 14.0f, b.getY() + 8.0f, 4.0f, 10.0f, 2.0f);

        g.setColour (Colours::text);
        g.setFont (uiFont (13.5f, true));
        zfit::drawText (
            g, title.toUpperCase(),
            juce::Rectangle<float> (b.getX() + 24.0f, b.getY(),
                                    std::max (std::max (b.getWidth() - 28.0f, 0.0f) - 10.0f, 0.0f), 26.0f),
            juce::Justification::centredLeft, true);

        g.setColour (delta ? juce::Colours::white.withAlpha (0.5f) : colour.withAlpha (0.55f));
        // Lies at 26.5, above the first grid line at 30, so it stays clear of the controls.
        g.fillRect (b.getX() + 8.0f, b.getY() + 26.0f, std::max (b.getWidth() - 16.0f, 0.0f), 1.0f);

        if (! delta)
        {
            // Three corners only; the top left one belongs to the colour mark and the title.
            screw (g, b.getRight() - 9.0f, b.getY() + 13.0f);
            screw (g, b.getRight() - 9.0f, b.getBottom() - 9.0f);
            screw (g, b.getX() + 9.0f, b.getBottom() - 9.0f);
        }
    }
} // namespace zui
