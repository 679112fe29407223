// A library for the LoadLibrary tests to load.
extern "C" int winTestModuleAnswer()
{
    return 42;
}
