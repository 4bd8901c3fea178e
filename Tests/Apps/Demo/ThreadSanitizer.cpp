// Under ThreadSanitizer: the suppressions of ThreadSanitizer.supp, built into the test programs, since CTest entries
// of discovered tests take one environment variable only. Unused otherwise.
extern "C" char const* __tsan_default_suppressions();

extern "C" char const* __tsan_default_suppressions()
{
    return "called_from_lib:libOSMesa.so\n"
           "race:libOSMesa.so\n"
           "called_from_lib:libLLVM-15.so\n"
           "race:libLLVM-15.so\n"
           "mutex:__register_frame_info_bases\n"
           "mutex:__deregister_frame_info_bases\n";
}
