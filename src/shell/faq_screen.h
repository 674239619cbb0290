#pragma once

#include <QColor>
#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;

namespace tavimo::shell {

// One question whose answer opens under it; items open independently.
class FaqItemTile : public QFrame {
    Q_OBJECT
public:
    FaqItemTile(const QString &question, const QString &answer, const QColor &accent, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void revealAnswer();

    QPushButton *m_header;
    // Whether the question is being pressed with the mouse: only a key's
    // press scrolls the answer into view; a click lands where the learner
    // already looks.
    bool m_pressedByMouse = false;
    QLabel *m_arrow;
    QWidget *m_answer;
    QColor m_accent;
};

// The frequent questions of learners in five sections, with a way on to the
// contact-support page.
class FaqScreen : public QWidget {
    Q_OBJECT
public:
    explicit FaqScreen(QWidget *parent = nullptr);
};

QWidget *buildFaqSectionHeader(const QColor &accent, const QString &icon, const QString &title);
FaqItemTile *buildFaqItem(const QString &question, const QString &answer, const QColor &accent);

// Opens the contact-support page above the page that shows `from`.
void openContactSupport(const QWidget *from);

} // namespace tavimo::shell
