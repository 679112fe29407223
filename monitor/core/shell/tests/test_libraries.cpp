// Stand-ins of the VYLAN library and of chrona with some of their optional
// entry points, built three ways.
#include <cstdint>

extern "C" {

#ifdef TEST_VYLAN_EXTENSIONS
__attribute__((visibility("default"))) std::uint32_t canReadT()
{
    return 0;
}
__attribute__((visibility("default"))) std::uint32_t canTakeT()
{
    return 0;
}
__attribute__((visibility("default"))) std::uint32_t canIdRegionAdd()
{
    return 0;
}
#endif

#ifdef TEST_CHRONA
__attribute__((visibility("default"))) std::int32_t chronaOpen()
{
    return 0;
}
__attribute__((visibility("default"))) std::int32_t chronaClose()
{
    return 0;
}
__attribute__((visibility("default"))) std::int32_t chronaConfigGet()
{
    return 0;
}
__attribute__((visibility("default"))) std::int32_t chronaInfo()
{
    return 0;
}
__attribute__((visibility("default"))) std::int32_t chronaConfigTimeSet()
{
    return 0;
}
#endif

#ifdef TEST_CHRONA_TIME
__attribute__((visibility("default"))) std::int32_t chronaTimeGet()
{
    return 0;
}
#endif
}
