#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tavimo::practice {

// Display names of the stored examination categories and class levels; any
// other value is shown as stored.
QString examCategoryLabel(const QString &value);
QString classLevelLabel(const QString &value);

// Whether a question's instruction is a reading passage rather than a short
// direction.
bool isPassageInstruction(const std::optional<QString> &instruction);

// The paragraphs of an instruction: tags and a few entities removed when the
// text is HTML (it holds "<p>" or "<br>"), then split at blank lines.
QStringList cleanInstructionHtml(const std::optional<QString> &instruction);

} // namespace tavimo::practice
