#include "practice/setup_widgets.h"

#include "ui/app_theme.h"

namespace tavimo::practice {

SectionLabel::SectionLabel(const QString &text, bool required, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    const QString caption = text.toHtmlEscaped();
    setText(required ? caption + QStringLiteral(" <span style=\"color:#E53935\">*</span>") : caption);
    setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; color: #37474F;"));
}

SubjectChip::SubjectChip(const QString &name, QWidget *parent) : QPushButton(parent), m_name(name)
{
    setCursor(Qt::PointingHandCursor);
    setSelected(false);
}

void SubjectChip::setSelected(bool selected)
{
    m_selected = selected;
    // The look first, so that the size follows the bold label.
    setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; "
                                            "border-radius: 16px; padding: 6px 14px; font-weight: 600; }")
                                 .arg(ui::colors::kPrimary.name())
                           : QStringLiteral("QPushButton { background: #EEEEEE; color: #424242; "
                                            "border: 1px solid #E0E0E0; border-radius: 16px; padding: 6px 14px; }"
                                            "QPushButton:hover { background: #E0E0E0; }"));
    setText(selected ? QStringLiteral("✔ ") + m_name : m_name);
    updateGeometry();
}

PracticeModeOption::PracticeModeOption(const QString &label, const QString &value, QWidget *parent)
    : QRadioButton(label, parent), m_value(value)
{
    setAutoExclusive(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QRadioButton::clicked, this, [this] {
        setChecked(true);
        emit changed(m_value);
    });
}

} // namespace tavimo::practice
