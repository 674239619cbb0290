#pragma once

#include <span>

namespace tavimo::seed {

// One starter question as it is built into the application. Every field is a
// UTF-8 literal and none is empty; `correct` is "A", "B", "C" or "D".
struct SeedQuestion {
    const char *q;
    const char *a;
    const char *b;
    const char *c;
    const char *d;
    const char *correct;
    const char *exp;
};

// The sixteen question lists; the seed groups name them by number.
extern const std::span<const SeedQuestion> kList01; // Basic Science, JSS 3
extern const std::span<const SeedQuestion> kList02; // Basic Technology, JSS 3
extern const std::span<const SeedQuestion> kList03; // Business Studies, JSS 3
extern const std::span<const SeedQuestion> kList04; // Social Studies, JSS 3
extern const std::span<const SeedQuestion> kList05; // Civic Education, JSS 3
extern const std::span<const SeedQuestion> kList06; // Mathematics, JSS 3
extern const std::span<const SeedQuestion> kList07; // English Language, JSS 3
extern const std::span<const SeedQuestion> kList08; // Biology, SS 3
extern const std::span<const SeedQuestion> kList09; // Chemistry, SS 3
extern const std::span<const SeedQuestion> kList10; // Physics, SS 3
extern const std::span<const SeedQuestion> kList11; // Mathematics, UTME 2023
extern const std::span<const SeedQuestion> kList12; // English Language, UTME 2023
extern const std::span<const SeedQuestion> kList13; // Mathematics, WASSCE 2023
extern const std::span<const SeedQuestion> kList14; // English Language, WASSCE 2023
extern const std::span<const SeedQuestion> kList15; // Mathematics, NECO SSCE 2023
extern const std::span<const SeedQuestion> kList16; // English Language, NECO SSCE 2023

} // namespace tavimo::seed
