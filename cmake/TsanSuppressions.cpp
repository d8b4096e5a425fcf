// Locks that ThreadSanitizer cannot see, because their libraries are not built with it.
extern "C" const char* __tsan_default_suppressions() {
    // The time zone's, under libzip's mktime; the first line needs the C library's debug symbols.
    return "race:tzset_internal\n"
           "race:libzip.so\n"
           // The software renderer's threads, which hand work back through waits of their own that it cannot see.
           "race:swrast_dri.so\n"
           // The guards of the HTTP server's function-local statics.
           "called_from_lib:libcpp-httplib.so\n"
           // OpenSSL's objects count their users with atomics it cannot see, so the lock of a cipher that one thread
           // frees after another's last use looks freed under that use.
           "called_from_lib:libcrypto.so\n";
}
