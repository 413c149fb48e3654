#pragma once

#include "platform/DesktopWindows.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace svx::zavo
{
    // Steers DaVinci Resolve by keystrokes while it plays a multicam clip: 19 key slots (nine
    // cameras, ten transport and edit keys) and three options kept in resolve.xml, the Resolve
    // window found anew for every key, brought forward and typed into as one batch. It also
    // installs the beat-cut script into Resolve's script folder and keeps the script's grid
    // choice in plan.json. Message thread only, except `mirror`, which the switcher thread reads.
    class ResolveLink
    {
    public:
        static constexpr int slotCount = 19;
        using KeyRecord = zplat::desktop::KeyRecord;
        // The key lookup of one character (the platform's keyboard map in the Windows form:
        // low byte the key, 0x100 shift, 0x200 control, 0x400 alt; -1 for none).
        using CharacterKey = std::function<int (juce::juce_wchar)>;

        ResolveLink();
        ~ResolveLink();

        void load();
        void save() const;
        static juce::File file();

        void resetDefaults();
        void setSwitchMode (bool on);

        // Camera 1..9: remembered as current (even when the key cannot go out) and its key sent.
        bool cam (int n);
        // True only when the whole key sequence was typed into the Resolve window. Keys are
        // typed only while that window has the keyboard; when it cannot be made the active
        // window nothing is typed, false comes back and keysRefused says why.
        bool sendKey (const juce::String& keyText);

        // The last key found Resolve but could not be typed, because its window did not become
        // the active one (cleared by the next key that is typed). The RESOLVE page shows it.
        bool keysRefused = false;

        // The keyboard records of a key text (modifiers down, key down, key up, modifiers up in
        // reverse); empty when the text names no key.
        static std::vector<KeyRecord> keyPlan (const juce::String& keyText, const CharacterKey& characterKey);
        static unsigned short keyCode (const juce::String& word, std::vector<unsigned short>& modifiers);
        static unsigned short keyCode (const juce::String& word, std::vector<unsigned short>& modifiers,
                                       const CharacterKey& characterKey);

        // Resolve's main window: shown, owned by no other window, titled with "DaVinci Resolve"
        // and not "Sorvantix", and, when it names its process, one of the editor's executable.
        static std::optional<zplat::desktop::TopWindow> findResolve (const juce::String& editorProcess);
        zplat::desktop::WindowId findWindow() const;

        static juce::String defaultKey (int index, bool switchMode);
        static juce::String actionName (int index);

        static juce::File resolveScriptFolder();
        static bool installBelangScript (const void* data, int size);
        static bool belangScriptInstalled();
        static constexpr const char* belangScriptName = "Sorvantix_Belang.py";

        static juce::File planFile();
        static juce::String getPlanGrid();
        static void setPlanGrid (const juce::String& grid);

        std::array<juce::String, slotCount> keys;
        bool switchMode = false;
        std::atomic<bool> mirror { false };
        bool onTop = true;
        std::atomic<int> currentCam { 0 };
        // The editor's executable name ("editor" in resolve.xml): windows that name their
        // process get keys only when it is this program.
        juce::String editorProcess { defaultEditorProcess };
        static constexpr const char* defaultEditorProcess = "resolve";

        // Where keys go in place of the desktop when set (tests listen here).
        std::function<bool (const juce::String&)> onSendKey;

        static constexpr int foregroundWaitMs = 30;
        static constexpr int lateActivationMs = 300;
        // How often a key brought Resolve's window forward first and waited for it.
        std::atomic<int> foregroundWaits { 0 };

    private:
        JUCE_DECLARE_NON_COPYABLE (ResolveLink)
    };
}
