#include "mixing/core/MasterProfile.h"

namespace zdaw
{
    namespace
    {
        struct BuiltInProfile
        {
            const char* name;
            double lufs;
            std::array<float, 6> curve; // SUB, BAS, LAAG-MID, MID, PRESENCE, LUCHT
        };

        const BuiltInProfile builtInProfiles[numBuiltInMasterProfiles] = {
            { "HARDCORE / UPTEMPO", -6.5,  { 14.5f, 15.5f, 7.0f, 0.0f, -7.5f, -14.0f } },
            { "HARDSTYLE / RAW",    -7.0,  { 14.0f, 15.5f, 7.5f, 0.0f, -7.5f, -14.0f } },
            { "HARDTECHNO",         -7.5,  { 15.0f, 15.0f, 7.0f, 0.0f, -8.5f, -15.0f } },
            { "TECHNO",             -8.5,  { 15.0f, 14.5f, 7.0f, 0.0f, -9.0f, -15.5f } },
            { "TRANCE / ACID",      -8.0,  { 13.5f, 14.5f, 7.0f, 0.0f, -8.0f, -13.5f } },
            { "STREAMING",          -14.0, { 14.0f, 14.5f, 7.0f, 0.0f, -8.5f, -14.5f } },
        };
    }

    std::vector<MasterProfile>& masterProfiles()
    {
        static std::vector<MasterProfile> list = []
        {
            std::vector<MasterProfile> built;
            for (const auto& p : builtInProfiles)
                built.push_back ({ p.name, p.lufs, p.curve });
            return built;
        }();
        return list;
    }
}
