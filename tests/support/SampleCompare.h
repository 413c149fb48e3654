#pragma once

#include <vector>

namespace ztest
{
    // The first sample where two renders differ, or -1 (0 when their lengths differ). Samples
    // compare as floats, so the sign of a zero does not count.
    inline int firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (! (a[i] == b[i]))
                return (int) i;
        return -1;
    }
}
