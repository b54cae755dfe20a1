#pragma once

// Whether this build is address-sanitised: its allocator then checks every
// access, so code that would bypass it or keep memory for the process's
// end does not where the checks matter more than the speed.
#if defined(__SANITIZE_ADDRESS__)
#define ARDIX_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARDIX_ADDRESS_SANITIZED 1
#endif
#endif

namespace ardix::platform {

#if defined(ARDIX_ADDRESS_SANITIZED)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace ardix::platform
