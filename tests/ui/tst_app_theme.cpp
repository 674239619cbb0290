/*
 * Draws widgets under the application's theme and checks the pixels that come out. Before each
 * test init builds a fresh window with the theme's palette and style sheet and an empty layout;
 * the test adds its one widget, shows the window, waits for it to be exposed and grabs an image.
 * cleanup deletes the window together with the widgets it has taken over.
 */
#include "ui/app_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tavimo::ui;

namespace {

// How many pixels of `image` inside `rect` are clearly darker than `than`.
int darkPixels(const QImage &image, const QRect &rect, int than)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += qGray(image.pixel(x, y)) < than ? 1 : 0;
    return count;
}

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        const AppTheme theme = buildAppTheme();
        window->setPalette(theme.palette);
        window->setStyleSheet(theme.styleSheet);
        // The layout installs itself on the window given to it, which then owns it; widgets added
        // to it become the window's children.
        new QVBoxLayout(window.get());
    }
    void cleanup() { window.reset(); }

    void openDropDownShowsItsCurrentRow()
    {
        auto *combo = new QComboBox;
        for (const char *label : {"JSS 1", "JSS 2", "JSS 3"})
            combo->addItem(QString::fromLatin1(label));
        // The second row is current, so index 1 below is the selected row and index 0 is one drawn
        // plainly.
        combo->setCurrentIndex(1);
        window->layout()->addWidget(combo);
        window->resize(400, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        QTest::qWait(300); // the popup's opening fade
        const QImage shot = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // visualRect answers in the viewport's coordinates, and the image above is of the
        // viewport, so the rectangles fit the image without a shift.
        const QRect current = list->visualRect(combo->model()->index(1, 0));
        const QRect other = list->visualRect(combo->model()->index(0, 0));
        QVERIFY(!current.isEmpty());
        shot.save(QDir::temp().filePath(QStringLiteral("dropdown_open.png")));
        // The current row's text is drawn, dark enough to read, as the other
        // rows' text is (the frame of a row is lighter than this).
        QVERIFY(darkPixels(shot, current.adjusted(2, 2, -2, -2), 130) > 20);
        QVERIFY(darkPixels(shot, other.adjusted(2, 2, -2, -2), 130) > 20);
        combo->hidePopup();
    }

    void checkedRadioButtonStaysRound()
    {
        auto *radio = new QRadioButton(QStringLiteral("Exam (timed)"));
        radio->setChecked(true);
        window->layout()->addWidget(radio);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QImage shot = radio->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shot.save(QDir::temp().filePath(QStringLiteral("radio_checked.png")));
        // The drawn part of the indicator; a round one leaves its corners white.
        QStyleOptionButton option;
        option.initFrom(radio);
        const QRect indicator = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        // Starts null and grows by one pixel's square for each dark one: dark pixels at (3, 4) and
        // (12, 13) give a box of 10 by 10.
        QRect box;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 160)
                    box |= QRect(x, y, 1, 1);
        QVERIFY(box.width() >= 10 && box.height() >= 10);
        // A box of 14 by 15 passes, one of 14 by 16 fails.
        QVERIFY(qAbs(box.width() - box.height()) <= 1);
        for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
            QVERIFY2(qGray(shot.pixel(corner)) > 200, "a corner of the indicator is filled");
        QVERIFY(qGray(shot.pixel(box.center())) < 160); // the chosen dot
    }

private:
    std::unique_ptr<QWidget> window;
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
