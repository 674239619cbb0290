#pragma once

namespace tavimo::settings {

// The maker's contact data and web addresses. Placeholders of the right form
// until the real values are supplied; every reader goes through these names.
inline constexpr const char *kSupportPhone = "0800 000 0000";              // as shown
inline constexpr const char *kSupportPhoneDialled = "+2348000000000";      // as dialled
inline constexpr const char *kSupportEmail = "support@example.com";
inline constexpr const char *kSupportWhatsAppUrl = "https://wa.me/2348000000000";
inline constexpr const char *kWhatsAppChatBaseUrl = "https://wa.me/";
inline constexpr const char *kDemoRequestUrl = "https://www.example.com/demo-request";
inline constexpr const char *kPromoWebAddress = "www.example.com";
inline constexpr const char *kFaqWhatsAppNumber = "+234 800 000 0000";

} // namespace tavimo::settings
