/*
 * Checks the two embedded resource tables and the pictures in them. The tables have the same
 * shape, so a small struct of pointers lets one loop run the same lookups on both, first with
 * names that exist and then with names that must miss. Further tests compare the background stored
 * in both tables byte for byte, decode the pictures to check format and size, and make sure the
 * logo is decoded once and shared.
 */
#include "app/ui/StudioLogo.h"
#include "resources/BinaryData.h"
#include "resources/QRTData.h"

#include <gtest/gtest.h>
#include <cstring>

namespace
{
    // One table's lookups, so both tables are checked alike.
    struct Table
    {
        // Used in failure messages only, to tell which table went wrong.
        const char* name;
        const char* const* names;
        const char* const* files;
        int count;
        // Returns the bytes and writes their count through the reference; a miss gives null and a
        // count of 0.
        const char* (*lookup) (const char*, int&);
        const char* (*fileOf) (const char*);
    };

    // Names and file names are parallel arrays: entry i of one belongs to entry i of the other,
    // and both are read up to the count.
    const Table tables[] = {
        { "BinaryData", BinaryData::namedResourceList, BinaryData::originalFilenames, BinaryData::namedResourceListSize,
          BinaryData::getNamedResource, BinaryData::getNamedResourceOriginalFilename },
        { "QRTData", QRTData::namedResourceList, QRTData::originalFilenames, QRTData::namedResourceListSize,
          QRTData::getNamedResource, QRTData::getNamedResourceOriginalFilename },
    };

    std::vector<std::string> listOf (const char* const* list, int count)
    {
        // Copying into std::string makes the comparison go by text; comparing the raw pointers
        // would compare addresses.
        return std::vector<std::string> (list, list + count);
    }

    TEST (Resources, TablesListTheirResourcesAndFileNamesInOrder)
    {
        EXPECT_EQ (listOf (BinaryData::namedResourceList, BinaryData::namedResourceListSize),
                   (std::vector<std::string> { "bg_geometric_jpg", "default_bg_jpg", "Handleiding_html",
                                             "HandleidingPublic_html", "ZavoStudio_Naar_Resolve_py",
                                             "zavostudio_logo_png" }));
        EXPECT_EQ (listOf (BinaryData::originalFilenames, BinaryData::namedResourceListSize),
                   (std::vector<std::string> { "bg_geometric.jpg", "default_bg.jpg", "Handleiding.html",
                                             "HandleidingPublic.html", "ZavoStudio_Naar_Resolve.py",
                                             "zavostudio_logo.png" }));
        EXPECT_EQ (listOf (QRTData::namedResourceList, QRTData::namedResourceListSize),
                   (std::vector<std::string> { "default_bg_jpg", "Sorvantix_Belang_py" }));
        EXPECT_EQ (listOf (QRTData::originalFilenames, QRTData::namedResourceListSize),
                   (std::vector<std::string> { "default_bg.jpg", "Sorvantix_Belang.py" }));
    }

    TEST (Resources, EveryNameFindsItsBytesFollowedByAnUncountedZero)
    {
        for (const auto& t : tables)
            for (int i = 0; i < t.count; ++i)
            {
                // Starts at -1 so a lookup that forgets to write the size fails the check below.
                int size = -1;
                const char* data = t.lookup (t.names[i], size);
                // An assert, because the bytes are read through this pointer next.
                ASSERT_NE (data, nullptr) << t.name << " " << t.names[i];
                EXPECT_GT (size, 1000);
                // Index size is one past the counted bytes. The zero there lets a text resource be
                // read as a C string, while size stays the true length of the data.
                EXPECT_EQ (data[size], 0) << t.name << " " << t.names[i];
                EXPECT_STREQ (t.fileOf (t.names[i]), t.files[i]);
            }

        // The same rule for the arrays used directly with their size constants, without a lookup.
        EXPECT_EQ (BinaryData::default_bg_jpg[BinaryData::default_bg_jpgSize], 0);
        EXPECT_EQ (BinaryData::bg_geometric_jpg[BinaryData::bg_geometric_jpgSize], 0);
        EXPECT_EQ (BinaryData::zavostudio_logo_png[BinaryData::zavostudio_logo_pngSize], 0);
        EXPECT_EQ (QRTData::default_bg_jpg[QRTData::default_bg_jpgSize], 0);
    }

    TEST (Resources, OtherNamesFindNothing)
    {
        // Wrong case, the file name with its dot, a prefix, an empty or missing name, and a
        // name with the same hash as a resource ("de" and "eF" add up alike: 'd' x 31 + 'e').
        const char* const misses[] = { "Default_bg_jpg", "DEFAULT_BG_JPG", "default_bg.jpg", "default_bg",
                                       "default_bg_jpg ", "", "eFfault_bg_jpg", "Sorvantix_Belang.py",
                                       "Handleiding_volledig_html", "\xff\xfe" };
        // In numbers, 100 x 31 + 101 and 101 x 31 + 70 both make 3201, and the rest of that name
        // is equal. A lookup that trusted the hash alone would return the background, so it has to
        // compare the full name too.
        for (const auto& t : tables)
        {
            for (const char* name : misses)
            {
                // A leftover value, so the 0 below proves that a miss writes the size as well.
                int size = 123;
                EXPECT_EQ (t.lookup (name, size), nullptr) << t.name << " '" << name << "'";
                EXPECT_EQ (size, 0);
                EXPECT_EQ (t.fileOf (name), nullptr);
            }
            int size = 123;
            // A null name counts as a miss and must not be read.
            EXPECT_EQ (t.lookup (nullptr, size), nullptr);
            EXPECT_EQ (size, 0);
            EXPECT_EQ (t.fileOf (nullptr), nullptr);
        }
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource ("Sorvantix_Belang_py", size), nullptr);   // the live module's alone
        // Pointers are compared here: the lookup hands out the embedded array itself, not a copy.
        EXPECT_EQ (QRTData::getNamedResource ("Sorvantix_Belang_py", size), QRTData::Sorvantix_Belang_py);
        EXPECT_EQ (size, QRTData::Sorvantix_Belang_pySize);
    }

    TEST (Resources, TheSharedBackgroundHasTheSameBytesInBothTables)
    {
        int a = 0, b = 0;
        const char* inBinary = BinaryData::getNamedResource ("default_bg_jpg", a);
        const char* inQrt = QRTData::getNamedResource ("default_bg_jpg", b);
        ASSERT_NE (inBinary, nullptr);
        ASSERT_NE (inQrt, nullptr);
        EXPECT_EQ (a, BinaryData::default_bg_jpgSize);
        // The lengths are compared too, since memcmp over the first a bytes would not notice a
        // longer second copy.
        EXPECT_EQ (a, b);
        EXPECT_EQ (std::memcmp (inBinary, inQrt, (size_t) a), 0);
    }

    TEST (Resources, PicturesDecodeAtTheirSizes)
    {
        struct Case
        {
            const char* data;
            int size;
            int width, height;
            const char* format;
        };
        const Case cases[] = {
            { BinaryData::bg_geometric_jpg, BinaryData::bg_geometric_jpgSize, 1920, 1440, "JPEG" },
            { BinaryData::default_bg_jpg, BinaryData::default_bg_jpgSize, 960, 720, "JPEG" },
            { BinaryData::zavostudio_logo_png, BinaryData::zavostudio_logo_pngSize, 256, 256, "PNG" },
        };
        for (const auto& c : cases)
        {
            // False means the stream reads the embedded bytes in place without copying them.
            juce::MemoryInputStream in (c.data, (size_t) c.size, false);
            // The format is recognised from the leading bytes, so a file stored under the wrong
            // extension would show up here.
            auto* format = juce::ImageFileFormat::findImageFormatForStream (in);
            ASSERT_NE (format, nullptr);
            EXPECT_EQ (format->getFormatName(), c.format);
            // Decodes from the start of the memory again, independent of where the stream above
            // has got to.
            const auto image = juce::ImageFileFormat::loadFrom (c.data, (size_t) c.size);
            EXPECT_EQ (image.getWidth(), c.width);
            EXPECT_EQ (image.getHeight(), c.height);
        }
    }

    TEST (Resources, StudioLogoIsDecodedOnce)
    {
        const auto logo = zdaw::studioLogo();
        ASSERT_TRUE (logo.isValid());
        EXPECT_EQ (logo.getWidth(), 256);
        EXPECT_EQ (logo.getHeight(), 256);
        EXPECT_TRUE (logo.hasAlphaChannel());
        EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);       // the corner outside the rounded mark
        EXPECT_EQ (logo.getPixelAt (128, 128).getAlpha(), 255); // the mark itself
        // A JUCE image is a counted handle to its pixels, so equal pointers mean the second call
        // shared the first decode. The first handle is still alive, so a new image could not have
        // landed on the same address.
        EXPECT_EQ (zdaw::studioLogo().getPixelData(), logo.getPixelData());
    }
}
