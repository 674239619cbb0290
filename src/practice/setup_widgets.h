#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace tavimo::practice {

// A field caption; a required field's caption ends in a red "*".
class SectionLabel : public QLabel {
    Q_OBJECT
public:
    SectionLabel(const QString &text, bool required, QWidget *parent = nullptr);
};

// One subject of the setup form: light grey, or filled with the accent
// purple with a check mark once selected.
class SubjectChip : public QPushButton {
    Q_OBJECT
public:
    // The widest a name is shown; a longer one ends in an ellipsis.
    static constexpr int kLongestNameWidth = 240;

    SubjectChip(const QString &name, QWidget *parent = nullptr);
    void setSelected(bool selected);
    const QString &name() const { return m_name; }

private:
    void paintLook(const QColor &background);

    QString m_name;
    bool m_selected = false;
    QColor m_background;
    bool m_fading = false;
    QPointer<QVariantAnimation> m_fade;
};

// A radio row of the practice-mode group; a press anywhere on it chooses it.
class PracticeModeOption : public QRadioButton {
    Q_OBJECT
public:
    PracticeModeOption(const QString &label, const QString &value, QWidget *parent = nullptr);
    const QString &value() const { return m_value; }
    void setGroupValue(const QString &groupValue) { setChecked(groupValue == m_value); }

signals:
    void changed(const QString &value);

private:
    QString m_value;
};

} // namespace tavimo::practice
