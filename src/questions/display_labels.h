#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavimo::questions {

// Names shown to the learner for stored category and class-level codes; any
// other value comes back unchanged.
QString examCategoryLabel(const QString &value);
QString classLevelLabel(const QString &value);
// The shorter names of the resume card ("JAMB" rather than "JAMB (UTME)").
QString shortClassLevelLabel(const std::optional<QString> &value);

// Whether an instruction is a reading passage rather than a one-line hint.
bool isPassageInstruction(const std::optional<QString> &instruction);
// The paragraphs of an instruction, tags stripped when it is HTML, cut as
// any shown passage is (passageParagraphs).
QStringList cleanInstructionHtml(const std::optional<QString> &instruction);

} // namespace tavimo::questions
