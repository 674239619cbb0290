#pragma once

#include "community/blog_widgets.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavimo::shell {

// The pieces the static help pages share.

using community::closeScreen;

// A white app bar with a thin grey line under it, a back arrow ("Back") that
// closes `page`, and the title.
QFrame *buildHelpAppBar(QWidget *page, const QString &title);

// The full-width outlined "Back" button at the end of a page.
QPushButton *buildHelpBackButton(QWidget *page);

// An icon in `accent` on a pale square tile of the same colour.
QLabel *buildAccentTile(const QString &icon, const QColor &accent, int box, int iconSize, bool round = false);

// A page body: a column that scrolls, with its contents laid out in
// `content()`, and whose side margins follow the window's width.
class HelpPageColumn : public QFrame {
    Q_OBJECT
public:
    // Side margin `wide` while the window is wider than `threshold`, else `narrow`.
    HelpPageColumn(int threshold, int wide, int narrow, QWidget *parent = nullptr);

    // Laid out with the width-dependent side margins.
    QVBoxLayout *content() const { return m_content; }
    // Above the margined part, across the full width.
    QVBoxLayout *fullWidth() const { return m_fullWidth; }
    // A white block across the full width with the page's title and subtitle,
    // its text held at the same side margins as the content.
    void addHeader(const QString &title, const QString &subtitle);
    int sideMargin() const { return m_margin; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateMargins();

    QVBoxLayout *m_fullWidth;
    QVBoxLayout *m_content;
    QLayout *m_header = nullptr;
    QObject *m_watchedWindow = nullptr;
    int m_threshold;
    int m_wide;
    int m_narrow;
    int m_margin;
};

} // namespace tavimo::shell
