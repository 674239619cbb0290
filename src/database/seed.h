#pragma once

#include "database/connection.h"
#include "database/seed/seed_question.h"

#include <optional>

namespace tavimo::db {

struct SeedSubject {
    const char *name;
    const char *code;
    const char *category;
};

struct SeedGroup {
    const char *subject;
    const char *classLevel;
    const char *examCategory;
    std::optional<int> examYear;
    std::span<const seed::SeedQuestion> questions;
};

std::span<const SeedSubject> seedSubjects();
std::span<const SeedGroup> seedGroups();

// Fills a database whose subjects table is empty with the starter subjects and
// questions, all in one transaction: a failure leaves nothing behind, so the
// next opening seeds again.
Status seedDatabase(Connection &connection);

} // namespace tavimo::db
