#pragma once

namespace zui
{
    // The workstation's theme number; instrument editors opened later take it over.
    extern int dawTheme;
    // Selects the instrument widget kit's colour theme (0 to 3).
    void applyTheme (int theme);
}
