#include "practice/setup_widgets.h"

#include "ui/app_theme.h"
#include "ui/keyboard_convention.h"
#include "ui/material_icons.h"
#include "ui/plain_text.h"

#include <QVariantAnimation>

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
    // Ticking a subject is a choice, as a check box's: Space changes it, and
    // an Enter meant for the form never drops a subject unseen.
    setProperty(ui::KeyboardConvention::kChoiceProperty, true);
    // A subject's name from the bank can be long: the chip ends it in an
    // ellipsis, and its tooltip gives it whole.
    QFont bolder = font();
    bolder.setWeight(QFont::DemiBold);
    const QString shown = QFontMetrics(bolder).elidedText(m_name, Qt::ElideRight, kLongestNameWidth);
    setText(ui::plainButtonText(shown));
    if (shown != m_name)
        setToolTip(ui::plainToolTip(m_name));
    setIconSize(QSize(16, 16));
    // Reserve the room of the selected look (check mark, bolder text), so
    // that ticking a chip does not move the chips or the fields after it.
    m_selected = true;
    setIcon(ui::materialIcon(QStringLiteral("check_circle"), Qt::white, 16));
    paintLook(ui::colors::kPrimary);
    const QSize selectedSize = sizeHint();
    m_selected = false;
    setIcon(QIcon());
    m_background = QColor();
    setSelected(false);
    setMinimumWidth(selectedSize.expandedTo(sizeHint()).width());
    // A rounded end needs a radius of at most half the height; a larger one
    // makes the style draw square corners instead.
    setFixedHeight(34);
}

void SubjectChip::setSelected(bool selected)
{
    const bool changed = selected != m_selected;
    m_selected = selected;
    setIcon(selected ? ui::materialIcon(QStringLiteral("check_circle"), Qt::white, 16) : QIcon());
    const QColor target = selected ? ui::colors::kPrimary : QColor(0xEE, 0xEE, 0xEE);
    if (!changed || !m_background.isValid()) {
        if (!m_fading)
            paintLook(target);
        return;
    }
    // The change of look fades over 150 ms; a new change takes over from
    // wherever the previous fade had got to.
    if (m_fade)
        m_fade->stop();
    auto *fade = new QVariantAnimation(this);
    m_fade = fade;
    fade->setDuration(150);
    fade->setStartValue(m_background);
    fade->setEndValue(target);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { paintLook(v.value<QColor>()); });
    connect(fade, &QVariantAnimation::finished, this, [this] { m_fading = false; });
    m_fading = true;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SubjectChip::paintLook(const QColor &background)
{
    m_background = background;
    setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 16px; "
                                 "padding: 0 14px; font-weight: %4; }"
                                 "QPushButton:hover { border-color: %5; }")
                      .arg(background.name(), m_selected ? QStringLiteral("white") : QStringLiteral("#424242"),
                           m_selected ? background.name() : QStringLiteral("#E0E0E0"),
                           m_selected ? QStringLiteral("600") : QStringLiteral("400"), ui::colors::kPrimary.name()));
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
