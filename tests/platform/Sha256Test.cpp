/*
 * Checks SHA-256 against known digests, both in one call and fed piece by piece.
 */
#include "platform/Sha256.h"

#include <gtest/gtest.h>

TEST (Sha256, StandardVectors)
{
    EXPECT_EQ (zplat::Sha256::of ("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (zplat::Sha256::of ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const char* two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";   // 56 bytes: padding spills
    EXPECT_EQ (zplat::Sha256::of (two, strlen (two)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    // A million "a", fed in uneven pieces.
    zplat::Sha256 s;
    // 997 is no multiple of the 64-byte block, so pieces straddle block edges: 1003 full pieces
    // make 999991 bytes and a last one of 9 completes the million.
    const std::string piece (997, 'a');
    size_t left = 1000000;
    while (left > 0)
    {
        const auto n = std::min (left, piece.size());
        s.update (piece.data(), n);
        left -= n;
    }
    EXPECT_EQ (s.finishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
