// Which sanitizer a file is compiled under, for the few places that must
// know: GCC says so with __SANITIZE_ADDRESS__ and __SANITIZE_THREAD__, clang
// with __has_feature.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VGALAB_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define VGALAB_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VGALAB_ADDRESS_SANITIZER)
#define VGALAB_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__) && !defined(VGALAB_THREAD_SANITIZER)
#define VGALAB_THREAD_SANITIZER 1
#endif
