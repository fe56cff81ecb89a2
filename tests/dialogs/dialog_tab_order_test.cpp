// Tab walks the controls of a dialog as they are read: it finishes the controls of a frame before it
// leaves it, and goes from left to right along a row. A radio button is left out of the row rule,
// since the layer keeps the buttons of one group together in the tab order. The arrow keys move
// within a radio group and check the button they reach. Where the rows of a dialog are known, Tab
// goes along each row before the next one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

#include "dialogs/dia_type_dialog.h"
#include "model/dia_type.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui_private.h"
#include "resources/dia_dialog_ids.h"
#include "resources/dia_edit_dialog_ids.h"
#include "resources/resource_ids.h"
#include "resources/resources.h"

namespace {

// The controls Tab stops at, in the order it reaches them (each as the dialog's own child).
std::vector<QWidget*> TabStops(QWidget* top) {
    std::vector<QWidget*> stops;
    QWidget* w = top;
    for (int guard = 0; guard < 1000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == top) break;
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(top) || !w->isEnabledTo(top)) continue;
        // The controls lie on the client area, the top widget's child; an inner widget (the edit of
        // a combo box) stands for its control.
        QWidget* control = w;
        while (control->parentWidget() && control->parentWidget() != top && control->parentWidget()->parentWidget() != top)
            control = control->parentWidget();
        if (stops.empty() || stops.back() != control) stops.push_back(control);
    }
    return stops;
}

std::string Name(const QWidget* w) {
    return std::string(w->metaObject()->className()) + " at " + std::to_string(w->x()) + "," + std::to_string(w->y());
}

TEST(DialogTabOrder, TabFinishesEachFrameAndGoesLeftToRightAlongARow) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    int frames = 0;
    for (int id : {IDD_DIA_TYPE, IDD_VELOCITY_TYPE, IDD_ROUTE_ORDER, IDD_POINT_INIT, IDD_ACCIDENT_PROPERTY, IDD_ACCIDENT_LIST,
                   IDD_ACCIDENT, IDD_WARNING_SETTINGS, IDD_ORIGIN_DESTINATION, IDD_PASSENGER_COUNT}) {
        SCOPED_TRACE(id);
        plat::Dialog dialog(id, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr));
        QWidget* top = plat::WidgetOf(&dialog);
        const std::vector<QWidget*> stops = TabStops(top);
        ASSERT_GE(stops.size(), 3u);
        for (QGroupBox* frame : top->findChildren<QGroupBox*>()) {
            const QRect inside = frame->geometry();
            int first = -1, last = -1, members = 0;
            for (std::size_t i = 0; i < stops.size(); ++i) {
                if (stops[i]->parentWidget() != frame->parentWidget()) continue;
                if (!inside.contains(stops[i]->geometry().center())) continue;
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
                ++members;
            }
            if (members == 0) continue;
            ++frames;
            EXPECT_EQ(last - first + 1, members) << "frame \"" << frame->title().toStdString() << "\" is left and entered again";
        }
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            const QWidget* a = stops[i];
            const QWidget* b = stops[i + 1];
            if (qobject_cast<const QRadioButton*>(a) || qobject_cast<const QRadioButton*>(b)) continue;
            const bool sameRow = a->geometry().top() < b->geometry().bottom() && b->geometry().top() < a->geometry().bottom() &&
                                 a->parentWidget() == b->parentWidget();
            if (sameRow) {
                EXPECT_LT(a->x(), b->x()) << Name(a) << " before " << Name(b);
            }
        }
        dialog.DestroyWindow();
    }
    EXPECT_GT(frames, 6);
}

TEST(DialogTabOrder, ControlsSideBySideFollowEachOther) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    const struct {
        int dialog;
        std::vector<int> order;  // reading order: row by row, left to right, a frame finished before the next
    } kCases[] = {
        {IDD_DIA_SETTINGS, {IDC_DS_DESTINATION, IDC_DS_DESTINATION_AUTO, IDC_DS_CREW, IDC_DS_COUPLED_ALL, IDC_DS_VELOCITY,
                            IDC_DS_CHANGE_STOP_PASS, IDC_DS_NICKNAME}},
        {IDD_STATION, {IDC_STATION_SCALE, IDC_STATION_TRACK_SEPARATOR, IDC_STATION_TIME_DISPLAY, IDC_STATION_TRACK_NAMES,
                       IDC_STATION_MELODY_TIME}},
        // 電化方式管理 lies beside 走行特性, above the note and the buttons.
        {IDD_SAFETY_DEVICE, {IDC_SAFETY_CHARACTERISTIC, IDC_SAFETY_REACCEL_SPEED, IDC_SAFETY_ELECTRI_NONE, IDC_SAFETY_NOTE, 1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.dialog);
        plat::Dialog dialog(c.dialog, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr));
        const std::vector<QWidget*> stops = TabStops(plat::WidgetOf(&dialog));
        int previous = -1;
        for (int id : c.order) {
            int place = -1;
            for (std::size_t i = 0; i < stops.size() && place < 0; ++i)
                if (stops[i]->objectName() == QString::number(id)) place = static_cast<int>(i);
            ASSERT_GE(place, 0) << "control " << id;
            EXPECT_LT(previous, place) << "control " << id;
            previous = place;
        }
        dialog.DestroyWindow();
    }
}

TEST(DialogKeys, ArrowKeysCheckTheNextRadioOfTheGroupRoundItsEnds) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    static DType types[kDTypeSlots];
    for (DType& t : types) t = DType{};
    plat::CopyText(types[1].name, "普通");
    types[1].lineStyle.nPointWidth = 500;
    int count = 1;
    const int styles[] = {IDC_TYPE_SOLID, IDC_TYPE_DASHED, IDC_TYPE_DOTTED, IDC_TYPE_DASH_DOT};
    struct Case {
        int from;  // style the type has
        int key;
        int to;  // style checked and stored
    } const cases[] = {
        {0, Qt::Key_Right, 1}, {1, Qt::Key_Down, 2}, {2, Qt::Key_Left, 1}, {1, Qt::Key_Up, 0},
        {0, Qt::Key_Up, 3},    {3, Qt::Key_Down, 0}, {3, Qt::Key_Right, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from * 100 + c.key);
        types[1].lineStyle.nPenStyle = c.from;
        DiaTypeDialog dialog(types, &count, nullptr);
        ASSERT_TRUE(dialog.Create(nullptr));
        QRadioButton* focused = nullptr;
        for (QRadioButton* b : plat::WidgetOf(&dialog)->findChildren<QRadioButton*>())
            if (b->isChecked()) focused = b;
        ASSERT_NE(focused, nullptr);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &press);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(dialog.IsDlgButtonChecked(styles[s]) != 0, s == c.to) << s;
        dialog.ClickDlgButton(1);  // OK
        EXPECT_EQ(types[1].lineStyle.nPenStyle, c.to);
        dialog.DestroyWindow();
    }
}

// A radio group is one Tab stop, at its checked button, or at its first button while none is
// checked; Shift+Tab comes back into it at the same button.
TEST(DialogKeys, TabStopsOnceInARadioGroupAtItsCheckedButton) {
    plat::EnsureApplication();
    plat::SetResourceLanguage(plat::LANG_ID_JAPANESE);
    res::RegisterResources();
    plat::Dialog dialog(IDD_ACCIDENT, nullptr);
    ASSERT_TRUE(dialog.Create(nullptr));
    QWidget* top = plat::WidgetOf(&dialog);
    auto control = [top](int id) { return top->findChild<QWidget*>(QString::number(id)); };
    auto focusedId = [top]() {
        for (QWidget* w = top->focusWidget(); w; w = w->parentWidget()) {
            bool ok = false;
            const int id = w->objectName().toInt(&ok);
            if (ok) return id;
        }
        return 0;
    };
    auto press = [top](int key, Qt::KeyboardModifiers mods) {
        QWidget* f = top->focusWidget();
        ASSERT_NE(f, nullptr);
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(f, &e);
    };
    ASSERT_NE(control(2), nullptr);
    dialog.CheckRadioButton(IDC_ACC_KIND_BETWEEN, IDC_ACC_KIND_STATION, IDC_ACC_KIND_RAIL);
    control(2)->setFocus(Qt::OtherFocusReason);  // キャンセル, the last stop
    ASSERT_EQ(focusedId(), 2);
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(focusedId(), IDC_ACC_KIND_RAIL);
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(focusedId(), IDC_ACC_FROM);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedId(), IDC_ACC_KIND_RAIL);
    // The time group has no checked button: its first one is the stop, and Tab goes on past the
    // other two to the field after them.
    control(IDC_ACC_FACTOR)->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(focusedId(), IDC_ACC_TIME_RANDOM);
    press(Qt::Key_Tab, Qt::NoModifier);
    EXPECT_EQ(focusedId(), IDC_ACC_PERCENT);
    dialog.DestroyWindow();
}

}  // namespace
