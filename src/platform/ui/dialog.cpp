// Dialogs from templates: QDialog with the controls placed in dialog units; every control's
// objectName is its control id.
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/sys/message_box.h"
#include "platform/text/cp932.h"
#include "platform/ui/application.h"
#include "platform/ui/dc.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_private.h"

namespace plat {

// Builds Qt dialogs from template records and lets the program reach their controls by number.
// BuildDialog makes the widgets and files them in DialogData's map; the accessors of Dialog,
// ListBox, ComboBox and ListCtrl look the control up again on each call, and give an error or
// empty value when it is absent or of another kind. In the other direction, Qt signals go through
// Notify to the dialog's OnCommand, with OnOK and OnCancel as fallback. DoModal and Create build
// first, then call OnInitDialog, then show the window; EndDialog records the result and closes it.
// Handlers may end or destroy the dialog while a signal is still being delivered, so the callbacks
// hold weak references and test them before going on.
void AttachMenuBar(Menu* menu, QMenuBar* bar, Window* owner);  // menu.cpp

namespace {

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;

// Dialog units of the original platform's Japanese dialog font: 1.5 pixels each way.
int DluX(int v) { return MulDiv(v, 3, 2); }
int DluY(int v) { return MulDiv(v, 3, 2); }

// Label text without the access-key marks ("&&" stays one "&").
QString LabelText(const std::string& text) {
    // One pass with a one-character look-ahead: "A&&B &Open" becomes "A&B Open". A single mark at
    // the very end has nothing to look ahead to and is dropped.
    QString q = ToQ(text), out;
    for (int i = 0; i < q.size(); ++i) {
        if (q[i] == '&') {
            if (i + 1 < q.size() && q[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += q[i];
    }
    return out;
}

// CR and LF both count, so a CR LF pair is found at its CR. The result is -1 when the text is a
// single line.
qsizetype FirstLineBreak(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == '\r' || s[i] == '\n') return i;
    return -1;
}

// What a one-line edit takes: a pasted text up to its first line break, as the system's one-line
// edit takes it (the field before it never holds one, so the break and the rest of the paste lie
// before the caret, which ends the insertion); the input limit in CP932 bytes; optionally digits
// only.
class EditValidator : public QValidator {
public:
    // A limit of 0 means no limit. The values are fixed at construction, so a changed limit needs
    // a new validator; see LimitDlgItemText.
    EditValidator(QObject* parent, int limit, bool digits) : QValidator(parent), limit_(limit), digits_(digits) {}
    State validate(QString& input, int& pos) const override {
        const qsizetype lineBreak = FirstLineBreak(input);
        if (lineBreak >= 0) {
            // Example: "abcd" with the caret after "ab" receives "X", a line break and "Y". The
            // input is then seven characters with pos 5 and the break at 3; removing positions 3
            // to 4 leaves "abXcd" with the caret at 3. If the caret is not beyond the break there
            // is no tail to keep, and everything from the break on goes.
            const qsizetype end = pos > lineBreak ? pos : input.size();
            input.remove(lineBreak, end - lineBreak);
            pos = static_cast<int>(lineBreak);
            // Text after the caret can hold a break of its own, which the removal above does not
            // reach; the rest is cut there so that the field stays one line.
            const qsizetype more = FirstLineBreak(input);
            if (more >= 0) input.truncate(more);
        }
        // Invalid makes Qt refuse the whole edit rather than drop the offending characters. An
        // empty field passes, so the user can clear it, while a minus sign does not.
        if (digits_)
            for (QChar c : input)
                if (c < '0' || c > '9') return Invalid;
        // Checked after the line break is cut, so a long paste whose first line fits is still
        // taken. The text is converted first because a character may need two bytes: a limit of 4
        // holds four ASCII letters but only two kanji.
        if (limit_ > 0 && FromQ(input).size() > static_cast<size_t>(limit_)) return Invalid;
        return Acceptable;
    }
    int limit_;
    bool digits_;
};

}  // namespace

// The record of one template control, kept by value in DialogData's map under its id.
struct Control {
    ControlKind kind = CR_STATIC;
    int id = 0;
    // Owned by its Qt parent, the client area, not by this record. It is usable only while the
    // window exists, which the free function Find checks.
    QWidget* widget = nullptr;
    // Numbered from 1 while building; 0 stays on controls that are not radio buttons.
    int group = 0;  // radio group number
    // The map is sorted by id, so the radio code needs this to walk a group in template order.
    int order = 0;  // place in the template
    // In CP932 bytes, 0 for none. A multi-line edit reads it at each change; a one-line edit has
    // its own copy inside its validator.
    int limit = 0;
    bool digits = false;
    // GetDlgItemText returns this for labels, because the QLabel itself holds the text with the
    // marks already removed.
    std::string text;  // labels: the text with its access keys
    // The last value given to SetHorizontalExtent, kept so that it can be read back; the list does
    // not use it for layout.
    int extent = 0;
};

// State of one built dialog. It is held through a shared pointer, so DoModal can still read the
// result when the window has been destroyed during a handler.
struct DialogData {
    std::map<int, Control> controls;
    int result = 0;
    bool modal = false;
    // Set by EndDialog. DoModal and Create test it after OnInitDialog, so a dialog that ends
    // itself there is not shown.
    bool ended = false;
    std::unique_ptr<Menu> menu;
    // The pointer leads into the map, whose entries do not move when others are added, so it stays
    // good as long as the entry and this data do.
    Control* Find(int id) {
        auto it = controls.find(id);
        return it == controls.end() || !it->second.widget ? nullptr : &it->second;
    }
};

namespace {

// One hook for the whole program, created on first use and empty until SetModalHook fills it.
std::function<void(Dialog&)>& ModalHook() {
    static std::function<void(Dialog&)> hook;
    return hook;
}

// A list box telling its dialog of a changed selection, and the row its handler chose meanwhile.
constexpr char kInSelChange[] = "velmoraInSelChange";
constexpr char kPinnedRow[] = "velmoraPinnedRow";

// Selects one row (none for an index out of range), the list's notifications held.
int SelectRow(QListWidget* l, int index) {
    QSignalBlocker block(l);
    l->clearSelection();
    // The current row is cleared separately with NoUpdate, since in Qt the current row and the
    // selection are two different things. A negative index is thus the normal way to select
    // nothing, and it also returns LB_ERR.
    if (index < 0 || index >= l->count()) {
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(index));
    return index;
}

// Once the key or click under way is over, the pinned row is set once more and given up.
void ReleasePinnedRowLater(QListWidget* l) {
    QPointer<QListWidget> later(l);
    // A zero timer fires only when control is back in the event loop, that is after Qt has
    // finished the key or mouse event that is still on the stack. The list is the timer's context,
    // so no call comes once it is deleted.
    QTimer::singleShot(0, l, [later]() {
        if (!later) return;
        const QVariant pinned = later->property(kPinnedRow);
        later->setProperty(kPinnedRow, QVariant());
        // No valid value means that a later SetCurSel from outside the notification has withdrawn
        // the pin; that newer choice must not be overwritten.
        if (pinned.isValid()) SelectRow(later, pinned.toInt());
    });
}

// Sends a control notification; OK and Cancel fall back to OnOK / OnCancel.
void Notify(WindowImpl* impl, int id, int code) {
    // Control events and the dialog's own Enter, Escape and close handling meet here. OnCommand is
    // asked first, and a true result ends the matter, so a handler for OK or Cancel can keep the
    // dialog open by returning true.
    Dispatch d(impl);
    if (!d) return;
    auto* dialog = static_cast<Dialog*>(d.impl()->owner);
    if (dialog->OnCommand(static_cast<unsigned>(id), code)) return;
    // Tested a second time because OnCommand may have destroyed the window, and the dialog pointer
    // could not be used for the fallback then.
    if (!d) return;
    if (code == BN_CLICKED && id == kIdOk) dialog->OnOK();
    else if (code == BN_CLICKED && id == kIdCancel) dialog->OnCancel();
}

// An automatic radio button: the arrow keys go to the previous or next button of its group (round
// the group's end) and check it, as on the original platform. Qt's own arrow keys would only move
// the focus, to whatever button of the dialog lies that way.
class GroupRadioButton : public QRadioButton {
public:
    GroupRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}
    // Set by BuildDialog. It returns the next usable button in the direction of step, or null if
    // the group has no other.
    std::function<QRadioButton*(int step)> neighbour;
    // Whether Tab stops here: a group is one stop, at its checked button (at its first usable one
    // while none is checked); the arrow keys move within it.
    std::function<bool()> groupTabStop;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const int key = e->key();
        const int step = key == Qt::Key_Up || key == Qt::Key_Left ? -1 : key == Qt::Key_Down || key == Qt::Key_Right ? 1 : 0;
        // Other keys, Space among them, keep Qt's handling. An arrow key with no usable neighbour
        // is swallowed, so the focus does not leave the group.
        if (step == 0 || !neighbour) return QRadioButton::keyPressEvent(e);
        if (QRadioButton* next = neighbour(step)) {
            // Focus moves before the click, so the handler that click() runs already finds it on
            // the new button. Nothing is touched after the click, as that handler may close the
            // dialog.
            next->setFocus(Qt::TabFocusReason);
            next->click();
        }
    }
};

class DialogTop : public QDialog, public ImplHolder {
public:
    DialogTop(WindowImpl* i, QWidget* parent) : QDialog(parent) { impl = i; }
    ~DialogTop() override {
        // Tells the window's record that its top widget is going, so that the record does not keep
        // a pointer to a deleted widget.
        if (impl) impl->WidgetGone(this);
    }
    // Qt calls this for Escape and for the close button. The base version is deliberately not
    // called: the request becomes a Cancel command, and the window closes only if the handler, or
    // the default OnCancel, calls EndDialog.
    void reject() override {
        if (impl) Notify(impl, kIdCancel, BN_CLICKED);
    }
    void accept() override {
        if (impl) Notify(impl, kIdOk, BN_CLICKED);
    }

protected:
    // Lets Qt move the focus, then repeats the move while it rests on a radio button that is not
    // its group's stop. In a group of three with the second checked, Tab passes the first, stops
    // at the second and next time passes the third.
    bool focusNextPrevChild(bool next) override {
        QWidget* start = focusWidget();
        // Arriving back at the starting widget ends the search; the bound guards against a tab
        // chain that never returns there.
        for (int guard = 0; guard < 1000; ++guard) {
            if (!QDialog::focusNextPrevChild(next)) return false;
            QWidget* now = focusWidget();
            auto* radio = dynamic_cast<GroupRadioButton*>(now);
            if (now == start || !radio || !radio->groupTabStop || radio->groupTabStop()) return true;
        }
        return true;
    }
    bool event(QEvent* e) override {
        // Close and Show go straight to QDialog. Its close handling calls reject(), which is how
        // the title bar's close button turns into a Cancel command.
        if (impl && e->type() != QEvent::Close && e->type() != QEvent::Show && HandleTopLevelEvent(impl, this, e))
            return true;
        return QDialog::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && impl) {
            // A focused push button takes Enter itself, as on the original platform.
            if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isEnabled()) {
                // click() may run a handler that ends the dialog, so the function returns at once
                // without touching members.
                focused->click();
                return;
            }
            // Hidden default buttons are passed over, so with only a hidden one Enter still falls
            // through to OK below.
            for (QPushButton* b : findChildren<QPushButton*>()) {
                if (b->isDefault() && b->isVisible()) {
                    // A disabled default button is not pressed, and Enter does not stand in for it.
                    if (b->isEnabled()) b->click();
                    return;
                }
            }
            // No default button: Enter means OK, as on the original platform.
            Notify(impl, kIdOk, BN_CLICKED);
            return;
        }
        QDialog::keyPressEvent(e);
    }
};

class OwnerDrawWidget : public QWidget {
public:
    // Holds the window weakly: the widget belongs to the window's own tree and must not keep its
    // record alive.
    OwnerDrawWidget(WindowImpl* i, int id, QWidget* parent) : QWidget(parent), impl_(i->shared_from_this()), id_(id) {}
    std::weak_ptr<WindowImpl> impl_;
    int id_;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The strong reference lasts for the whole paint, so the record cannot vanish while
        // OnDrawItem runs.
        auto self = impl_.lock();
        Dispatch d(self.get());
        if (!d) return;
        PainterDC dc(&p, width(), height(), 96, 96);
        static_cast<Dialog*>(d.impl()->owner)->OnDrawItem(id_, dc, Rect{0, 0, width(), height()});
    }
};

// Sends EN_SETFOCUS / EN_KILLFOCUS of edits.
class FocusWatcher : public QObject {
public:
    // The edit is given as parent, so the watcher is deleted with the edit it is installed on.
    FocusWatcher(QObject* parent, WindowImpl* i, int id) : QObject(parent), impl_(i->shared_from_this()), id_(id) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
            auto self = impl_.lock();
            if (self) Notify(self.get(), id_, e->type() == QEvent::FocusIn ? EN_SETFOCUS : EN_KILLFOCUS);
        }
        // The event is only observed. Returning true would keep it from the edit, which would then
        // show no caret and miss its focus change.
        return false;
    }
    std::weak_ptr<WindowImpl> impl_;
    int id_;
};

// Makes an edit read-only or editable. A read-only edit is filled with the dialog's face colour,
// as on the original platform: white, it looked like a field that takes typing, and what was
// typed into it seemed to be lost.
template <class Edit>
void SetReadOnly(Edit* edit, bool readOnly) {
    // The brush comes from the application's palette, not the edit's own, which may already carry
    // the grey of an earlier call; otherwise switching back to editable could not restore the
    // normal colour. The three colour groups are set so that the fill does not change when the
    // window becomes inactive or the edit is disabled.
    edit->setReadOnly(readOnly);
    const QPalette app = QApplication::palette(edit);
    QPalette p = edit->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setBrush(g, QPalette::Base, app.brush(g, readOnly ? QPalette::Window : QPalette::Base));
    edit->setPalette(p);
}

// Returns the index before the first item that sorts after text, ignoring case. Equal items are
// passed, so a duplicate goes behind its twin: "A" into {"a", "C"} gives 1. The scan expects the
// items to be in this order already; InsertString can break that, and the new text then goes
// before the first greater item.
int SortedPosition(const QStringList& items, const QString& text) {
    int i = 0;
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

QStringList ListTexts(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

QStringList ComboTexts(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

}  // namespace

// ---- Dialog ----

Dialog::Dialog(int templateId, Window* parent) : templateId_(templateId), template_(nullptr), parent_(parent) {
    // No widget exists yet; DoModal or Create builds them. Until then the control accessors find
    // nothing and return their failure values.
    impl_->kind = WindowImpl::kDialog;
}

// Only the pointer is kept, so the template must stay alive until the dialog has been built. With
// a null pointer the id is 0 and the template is looked up by that id instead.
Dialog::Dialog(const DialogResource* dialogTemplate, Window* parent)
    : templateId_(dialogTemplate ? dialogTemplate->id : 0), template_(dialogTemplate), parent_(parent) {
    impl_->kind = WindowImpl::kDialog;
}

Dialog::~Dialog() = default;

int Dialog::TemplateId() const { return templateId_; }

namespace {

// Creates the window and its controls but neither shows it nor calls OnInitDialog; both are left
// to the caller, who must also have made sure that no window is open yet.
bool BuildDialog(Dialog* self, WindowImpl* w, const DialogResource* t, Window* owner) {
    EnsureApplication();
    auto data = std::make_shared<DialogData>();
    // A fresh record for each opening, so the result, the ended flag and the limits of an earlier
    // run do not carry over.
    w->dialog = data;
    w->kind = WindowImpl::kDialog;
    w->parentWindow = owner;
    auto* top = new DialogTop(w, TopWidgetOf(owner));
    w->top = top;
    top->setObjectName(QString("dialog:%1").arg(t->id));
    top->setWindowTitle(ToQ(t->caption ? t->caption : ""));
    top->setWindowFlags((top->windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint);
    QFont font(QString::fromUtf8(MapFaceName("ＭＳ Ｐゴシック", false).c_str()));
    // Set in pixels, like the control positions, and before any control is made: controls inherit
    // this font, and those without a template size are measured with it through sizeHint().
    font.setPixelSize(12);
    top->setFont(font);
    auto* layout = new QVBoxLayout(top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (t->menuId) {
        // The menu is owned by the dialog data; the menu bar is only attached to it.
        data->menu = Menu::LoadMenu(t->menuId);
        if (data->menu) {
            w->menuBar = NewWindowMenuBar(top);
            layout->setMenuBar(w->menuBar);
            AttachMenuBar(data->menu.get(), w->menuBar, self);
        }
    }
    w->client = new ClientWidget(w, top);
    w->client->setFocusPolicy(Qt::NoFocus);
    w->container = w->client;
    layout->addWidget(w->client);
    QWidget* area = w->client;
    // The signal handlers below capture this weak reference. A strong one would make the window's
    // widgets keep their own record alive.
    std::weak_ptr<WindowImpl> weak = w->shared_from_this();

    int group = 0;
    bool previousRadio = false;
    int maxRight = 0, maxBottom = 0;
    for (std::size_t i = 0; i < t->count; ++i) {
        const ControlResource& r = t->controls[i];
        Control c;
        c.kind = r.kind;
        c.id = r.id;
        c.text = r.text ? r.text : "";
        int id = r.id;
        QWidget* widget = nullptr;
        switch (r.kind) {
            case CR_STATIC: {
                auto* l = new QLabel(LabelText(c.text), area);
                l->setTextFormat(Qt::PlainText);
                l->setWordWrap(true);
                Qt::Alignment a = Qt::AlignTop;
                a |= (r.style & CS_CENTER) ? Qt::AlignHCenter : (r.style & CS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
                l->setAlignment(a);
                if (r.style & CS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                widget = l;
                break;
            }
            case CR_GROUPBOX:
                widget = new QGroupBox(ToQ(c.text), area);
                // Puts the frame at the bottom of the stack, or it would cover the controls it
                // surrounds and take their clicks.
                widget->lower();
                break;
            case CR_PUSHBUTTON:
            case CR_DEFPUSHBUTTON: {
                auto* b = new QPushButton(ToQ(c.text), area);
                // Qt's automatic defaults would make the first button of the tab order, or any
                // button once focused, the one Enter presses from an edit (仕業追加 of the
                // trainset dialog); here only the template's or SetDefaultButton's default is,
                // and without one Enter means OK. A focused button takes Enter in keyPressEvent.
                b->setAutoDefault(false);
                if (r.kind == CR_DEFPUSHBUTTON) b->setDefault(true);
                // clicked comes from the user or from click(), not from setChecked(), so setting a
                // button's state from the program sends no BN_CLICKED. This holds for the check
                // boxes and radio buttons below as well.
                QObject::connect(b, &QPushButton::clicked, b, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, BN_CLICKED);
                });
                widget = b;
                break;
            }
            case CR_CHECKBOX: {
                auto* b = new QCheckBox(ToQ(c.text), area);
                QObject::connect(b, &QCheckBox::clicked, b, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, BN_CLICKED);
                });
                widget = b;
                break;
            }
            case CR_RADIO: {
                // A new group starts at a radio button that follows something else, or at one with
                // CS_GROUP. Radio, radio, edit, radio gives the groups 1, 1, 2; CS_GROUP on the
                // second would give 1, 2, 3.
                if (!previousRadio || (r.style & CS_GROUP)) ++group;
                c.group = group;
                c.order = static_cast<int>(i);
                auto* b = new GroupRadioButton(ToQ(c.text), area);
                // Qt would treat all radio buttons with the same parent as one group, and here
                // they share the client area. Exclusion is done by group number in the clicked
                // handler instead.
                b->setAutoExclusive(false);
                b->neighbour = [weak, b, group](int step) -> QRadioButton* {
                    auto s = weak.lock();
                    if (!s || !s->dialog) return nullptr;
                    std::vector<const Control*> members;
                    for (const auto& other : s->dialog->controls)
                        if (other.second.kind == CR_RADIO && other.second.group == group && other.second.widget)
                            members.push_back(&other.second);
                    std::sort(members.begin(), members.end(), [](const Control* x, const Control* y) { return x->order < y->order; });
                    const int n = static_cast<int>(members.size());
                    int at = 0;
                    while (at < n && members[static_cast<std::size_t>(at)]->widget != b) ++at;
                    if (at == n) return nullptr;
                    // The double modulo keeps the index in range when stepping backwards: with n =
                    // 3, at = 0 and step = -1, k = 1 gives (-1 + 3) % 3 = 2, the last button. k
                    // stops at n - 1, so a button is never its own neighbour.
                    for (int k = 1; k < n; ++k) {
                        QWidget* w = members[static_cast<std::size_t>(((at + step * k) % n + n) % n)]->widget;
                        // isVisibleTo asks whether the button would be visible if its window were,
                        // so the answer does not depend on the dialog being on screen.
                        if (w->isEnabled() && w->isVisibleTo(w->window())) return static_cast<QRadioButton*>(w);
                    }
                    return nullptr;
                };
                b->groupTabStop = [weak, b, group]() {
                    auto s = weak.lock();
                    if (!s || !s->dialog) return true;
                    std::vector<const Control*> members;
                    for (auto& other : s->dialog->controls)
                        if (other.second.kind == CR_RADIO && other.second.group == group && other.second.widget)
                            members.push_back(&other.second);
                    std::sort(members.begin(), members.end(), [](const Control* x, const Control* y) { return x->order < y->order; });
                    auto usable = [](const QWidget* w) { return w->isEnabled() && w->isVisibleTo(w->window()); };
                    QWidget* first = nullptr;
                    // A checked button that is disabled or hidden is skipped like any other, and
                    // the stop falls to the first usable one; the group would otherwise be out of
                    // reach of Tab.
                    for (const Control* m : members) {
                        auto* r = static_cast<QRadioButton*>(m->widget);
                        if (!usable(r)) continue;
                        if (r->isChecked()) return r == b;
                        if (!first) first = r;
                    }
                    return first == b;
                };
                QObject::connect(b, &QRadioButton::clicked, b, [weak, id, b]() {
                    auto s = weak.lock();
                    if (!s || !s->dialog) return;
                    // An automatic radio button stays checked and clears the others of its group.
                    b->setChecked(true);
                    Control* me = s->dialog->Find(id);
                    if (me)
                        for (auto& other : s->dialog->controls)
                            if (other.second.kind == CR_RADIO && other.second.group == me->group &&
                                other.second.widget && other.second.widget != b) {
                                // Signals of the others are held while they are cleared. The
                                // notification comes last, when exactly this button of the group
                                // is checked, so a handler that reads the group sees its final
                                // state.
                                QSignalBlocker block(other.second.widget);
                                static_cast<QRadioButton*>(other.second.widget)->setChecked(false);
                            }
                    Notify(s.get(), id, BN_CLICKED);
                });
                widget = b;
                break;
            }
            case CR_EDIT: {
                if (r.style & CS_MULTILINE) {
                    auto* e = new QPlainTextEdit(area);
                    if (r.style & CS_READONLY) SetReadOnly(e, true);
                    e->setTabChangesFocus(true);
                    e->setLineWrapMode((r.style & CS_VSCROLL) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::WidgetWidth);
                    // Qt has no length limit for this widget, so the text is cut after the change.
                    // With a limit of 4, "ab", a line break and "cd" measure 6 bytes, and "ab"
                    // with its CR LF is what stays.
                    QObject::connect(e, &QPlainTextEdit::textChanged, e, [weak, id, e]() {
                        auto s = weak.lock();
                        if (!s || !s->dialog) return;
                        Control* me = s->dialog->Find(id);
                        if (me && me->limit > 0) {
                            // Measured as the text is read back, each line break a CR LF.
                            QString q = e->toPlainText();
                            q.replace("\n", "\r\n");
                            std::string bytes = FromQ(q);
                            if (bytes.size() > static_cast<size_t>(me->limit)) {
                                bytes.resize(TruncateLength(bytes, static_cast<size_t>(me->limit)));
                                // A cut between CR and LF would leave a lone CR that the
                                // replacement below does not turn back into a line break.
                                if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();  // half a line break
                                q = ToQ(bytes);
                                q.replace("\r\n", "\n");
                                // Without the blocker setPlainText would emit textChanged and
                                // enter this handler again. It also puts the caret at the start,
                                // hence the move to the end.
                                QSignalBlocker block(e);
                                e->setPlainText(q);
                                e->moveCursor(QTextCursor::End);
                            }
                        }
                        // Sent after any cut, so the handler reads the text as it will stay.
                        Notify(s.get(), id, EN_CHANGE);
                    });
                    widget = e;
                } else {
                    auto* e = new QLineEdit(area);
                    if (r.style & CS_READONLY) SetReadOnly(e, true);
                    if (r.style & CS_PASSWORD) e->setEchoMode(QLineEdit::Password);
                    c.digits = r.style & CS_NUMBER;
                    // Installed even without a limit or CS_NUMBER, because it is also what cuts
                    // pasted text at a line break.
                    e->setValidator(new EditValidator(e, 0, c.digits));
                    // textChanged also fires when the program sets the text, so SetDlgItemText
                    // leads to EN_CHANGE. A handler that writes to its own field must be ready to
                    // be called again.
                    QObject::connect(e, &QLineEdit::textChanged, e, [weak, id]() {
                        if (auto s = weak.lock()) Notify(s.get(), id, EN_CHANGE);
                    });
                    widget = e;
                }
                widget->installEventFilter(new FocusWatcher(widget, w, id));
                break;
            }
            case CR_DROPLIST:
            case CR_COMBO: {
                auto* cb = new QComboBox(area);
                cb->setEditable(r.kind == CR_COMBO);
                // Otherwise Qt would add typed text to the list when Enter is pressed.
                cb->setInsertPolicy(QComboBox::NoInsert);
                cb->setMaxVisibleItems(12);
                // activated is emitted for a choice by the user only, so SetCurSel sends no
                // CBN_SELCHANGE; likewise textEdited below is not emitted for text set by the
                // program.
                QObject::connect(cb, QOverload<int>::of(&QComboBox::activated), cb, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, CBN_SELCHANGE);
                });
                if (cb->lineEdit()) {
                    cb->lineEdit()->setValidator(new EditValidator(cb->lineEdit(), 0, false));
                    QObject::connect(cb->lineEdit(), &QLineEdit::textEdited, cb, [weak, id]() {
                        if (auto s = weak.lock()) Notify(s.get(), id, CBN_EDITCHANGE);
                    });
                }
                widget = cb;
                break;
            }
            case CR_LISTBOX: {
                auto* l = new QListWidget(area);
                l->setSelectionMode((r.style & CS_MULTISEL)      ? QAbstractItemView::MultiSelection
                                    : (r.style & CS_EXTENDEDSEL) ? QAbstractItemView::ExtendedSelection
                                                                 : QAbstractItemView::SingleSelection);
                l->setHorizontalScrollBarPolicy((r.style & CS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
                l->setUniformItemSizes(true);
                QObject::connect(l, &QListWidget::itemSelectionChanged, l, [weak, id, l]() {
                    auto s = weak.lock();
                    if (!s) return;
                    // The row the handler chose while it was told of this change (a refused
                    // change sets the old row back) stands against the rest of the same key or
                    // click, which selects the new row once more after the first notification.
                    const QVariant pinned = l->property(kPinnedRow);
                    if (pinned.isValid()) {
                        // SelectRow holds the list's signals, so putting the row back does not
                        // start this handler again.
                        SelectRow(l, pinned.toInt());
                        return;
                    }
                    // The handler may close the dialog and delete the list, so the guard is
                    // checked before the list is touched again.
                    QPointer<QListWidget> alive(l);
                    l->setProperty(kInSelChange, true);
                    Notify(s.get(), id, LBN_SELCHANGE);
                    if (!alive) return;
                    l->setProperty(kInSelChange, false);
                    if (l->property(kPinnedRow).isValid()) ReleasePinnedRowLater(l);
                });
                QObject::connect(l, &QListWidget::itemDoubleClicked, l, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, LBN_DBLCLK);
                });
                widget = l;
                break;
            }
            case CR_LISTCTRL: {
                // A tree used as a flat table: the rows are top-level items without children, and
                // expansion is switched off.
                auto* tw = new QTreeWidget(area);
                tw->setRootIsDecorated(false);
                tw->setUniformRowHeights(true);
                tw->setItemsExpandable(false);
                tw->setAllColumnsShowFocus(true);
                tw->setSelectionMode(QAbstractItemView::SingleSelection);
                tw->setSelectionBehavior(QAbstractItemView::SelectRows);
                tw->setColumnCount(0);
                tw->header()->setStretchLastSection(false);
                tw->header()->setSectionsMovable(false);
                QObject::connect(tw, &QTreeWidget::itemClicked, tw, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, NM_CLICK);
                });
                QObject::connect(tw, &QTreeWidget::itemDoubleClicked, tw, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, NM_DBLCLK);
                });
                // Sent for changes made by the program too, as SetSelectedItem does not hold the
                // signals. InsertItem, DeleteItem and DeleteAllItems do hold them.
                QObject::connect(tw, &QTreeWidget::itemSelectionChanged, tw, [weak, id]() {
                    if (auto s = weak.lock()) Notify(s.get(), id, LVN_ITEMCHANGED);
                });
                widget = tw;
                break;
            }
            case CR_BITMAP: {
                auto* l = new QLabel(area);
                l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                if (r.style & CS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                widget = l;
                break;
            }
            case CR_OWNERDRAW: {
                auto* o = new OwnerDrawWidget(w, id, area);
                widget = o;
                break;
            }
        }
        // Set before the skip below, so that any control other than a radio button ends the
        // current run of radio buttons.
        previousRadio = r.kind == CR_RADIO;
        if (!widget) continue;
        widget->setObjectName(QString::number(id));
        int x = DluX(r.x), y = DluY(r.y);
        int cx = r.cx > 0 ? DluX(r.cx) : widget->sizeHint().width();
        int cy = r.cy > 0 ? DluY(r.cy) : widget->sizeHint().height();
        // DluY(14) is 21, so the field comes out at 22 pixels whatever height the template gives.
        if (r.kind == CR_DROPLIST || r.kind == CR_COMBO) cy = std::max(22, DluY(14));  // the field; cy is the list
        widget->setGeometry(x, y, cx, cy);
        if (r.style & CS_DISABLED) widget->setEnabled(false);
        if (r.style & CS_HIDDEN) widget->hide();
        maxRight = std::max(maxRight, x + cx);
        maxBottom = std::max(maxBottom, y + cy);
        // Read back by the AddString methods of ListBox and ComboBox; Qt's own sorting is not
        // used.
        if (r.style & CS_SORT) widget->setProperty("sorted", true);
        c.widget = widget;
        // The first control with an id wins. A later one with the same id is still shown and still
        // sends its notifications, but the accessors cannot reach it.
        if (!data->controls.count(id)) data->controls[id] = c;
    }
    // Done again now that all controls exist. The walk is by id, so among the frames themselves
    // the one with the highest id ends up lowest.
    for (auto& g : data->controls)
        if (g.second.kind == CR_GROUPBOX) g.second.widget->lower();
    // A template width of 200 units gives 300 pixels. Without a size the client area ends 7 units
    // beyond the outermost control, and hidden controls count too, so showing one later does not
    // run over the edge.
    int width = t->cx > 0 ? DluX(t->cx) : maxRight + DluX(7);
    int height = t->cy > 0 ? DluY(t->cy) : maxBottom + DluY(7);
    w->client->setFixedSize(width, height);
    // The window follows the fixed client area plus the menu bar and cannot be resized by the
    // user.
    top->layout()->setSizeConstraint(QLayout::SetFixedSize);
    (void)self;
    return true;
}

}  // namespace

int Dialog::DoModal() {
    plat::NoteNestedLoop();
    const DialogResource* t = template_ ? template_ : FindDialogResource(templateId_);
    // -1 means the dialog could not be opened: there is no such template, or this object already
    // has a window.
    if (!t || impl_->top) return -1;
    Window* owner = OwnerOrMain(parent_);
    if (!BuildDialog(this, impl_.get(), t, owner)) return -1;
    // This reference and the data outlive whatever the handlers do, so the lines after the loop
    // can still read the result and clean up.
    auto keep = impl_;
    auto data = keep->dialog;
    data->modal = true;
    {
        Dispatch d(keep.get());
        if (d) OnInitDialog();
    }
    // OnInitDialog may have called EndDialog or destroyed the window. The loop must not start
    // then, since nothing would be left to end it; the stored result is returned, 0 if none was
    // set.
    if (!keep->owner || !keep->top || data->ended) {
        int r = data->result;
        keep->Destroy();
        return r;
    }
    auto* top = static_cast<QDialog*>(keep->top);
    if (ModalHook()) {
        std::weak_ptr<WindowImpl> weak = keep;
        // Queued, so the hook runs once the modal loop below is processing events and the dialog
        // can be worked on like an open one. The call is dropped if the window is deleted first,
        // and the hook is tested again because it may have been cleared meanwhile.
        QMetaObject::invokeMethod(
            top,
            [weak]() {
                auto s = weak.lock();
                if (!s || !s->owner || !ModalHook()) return;
                Dispatch d(s.get());
                ModalHook()(*static_cast<Dialog*>(s->owner));
            },
            Qt::QueuedConnection);
    }
    RunOwnerModal(top, TopWidgetOf(owner));
    int result = data->result;
    keep->Destroy();
    return result;
}

// Opens the dialog without waiting. The modal flag stays false, which makes EndDialog hide the
// window instead of finishing a modal run.
bool Dialog::Create(Window* parent) {
    const DialogResource* t = template_ ? template_ : FindDialogResource(templateId_);
    if (!t || impl_->top) return false;
    // A parent given here replaces the constructor's one for later openings too.
    if (parent) parent_ = parent;
    Window* owner = OwnerOrMain(parent_);
    if (!BuildDialog(this, impl_.get(), t, owner)) return false;
    auto keep = impl_;
    {
        Dispatch d(keep.get());
        if (d) OnInitDialog();
    }
    if (keep->top && !keep->dialog->ended) keep->top->show();
    // True as long as the window exists, even if OnInitDialog has ended the dialog and it was not
    // shown.
    return keep->top != nullptr;
}

void Dialog::SetTopMost(bool topMost) {
    impl_->topMost = topMost;
    impl_->ApplyFlags();
}

bool Dialog::IsTopMost() const { return impl_->topMost; }

void Dialog::EndDialog(int result) {
    auto data = impl_->dialog;
    if (!data) return;
    // Stored before the window is closed, because DoModal takes its return value from here and not
    // from QDialog.
    data->result = result;
    data->ended = true;
    auto* top = static_cast<QDialog*>(impl_->top);
    // The window may already be gone, while the data and the result recorded above remain.
    if (!top) return;
    if (data->modal)
        top->done(result);
    else
        HideAndActivateOwner(top);
}

// The return value is not looked at by DoModal or Create, so an override cannot stop the dialog
// with it; calling EndDialog does.
bool Dialog::OnInitDialog() { return true; }
void Dialog::OnOK() { EndDialog(kIdOk); }
void Dialog::OnCancel() { EndDialog(kIdCancel); }
void Dialog::OnDrawItem(int, DC&, const Rect&) {}

// Null without a menu in the template or before the dialog is built. The dialog data owns the
// menu, so callers must not delete it.
Menu* Dialog::GetDialogMenu() const { return impl_->dialog ? impl_->dialog->menu.get() : nullptr; }

// Applies to each dialog that DoModal runs from now on, not to those opened with Create. An empty
// function switches it off.
void Dialog::SetModalHook(std::function<void(Dialog&)> hook) { ModalHook() = std::move(hook); }

// ---- controls ----

namespace {
// The window is required as well as the data, since the widget pointers in the records mean
// nothing once it is gone.
Control* Find(const Dialog* d, int id) {
    WindowImpl* w = d->Impl();
    return w && w->dialog && w->top ? w->dialog->Find(id) : nullptr;
}
template <class T>
T* As(const Dialog* d, int id) {
    // A control of another class gives null just like a missing one, so calling, say, a list
    // function on an edit does nothing instead of misusing the widget.
    Control* c = Find(d, id);
    return c ? qobject_cast<T*>(c->widget) : nullptr;
}
}  // namespace

bool Dialog::HasDlgItem(int id) const { return Find(this, id) != nullptr; }

namespace {

// A text set by the program shows from its first character, as the original edit control does:
// Qt leaves the caret at the end, which scrolls a long name out of a narrow field from the left.
// The field the user is typing in keeps its caret.
void ShowFromStart(QLineEdit* e) {
    if (!e->hasFocus()) e->setCursorPosition(0);
}

}  // namespace

void Dialog::SetDlgItemText(int id, const std::string& text) {
    Control* c = Find(this, id);
    if (!c) return;
    c->text = text;
    QWidget* w = c->widget;
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(LabelText(text));
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(ToQ(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(ToQ(text));
    else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Emits textChanged when the text differs, so the dialog gets EN_CHANGE before this call
        // returns.
        e->setText(ToQ(text));
        ShowFromStart(e);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        // Qt counts a line break as one LF; GetDlgItemText puts the CR back.
        QString q = ToQ(text);
        q.replace("\r\n", "\n");
        p->setPlainText(q);
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (cb->isEditable()) {
            QSignalBlocker block(cb);
            cb->setEditText(ToQ(text));
            if (cb->lineEdit()) ShowFromStart(cb->lineEdit());
        } else {
            // A drop-down list can only show its own entries, so the matching one is selected,
            // ignoring case. Text that matches none leaves the selection as it was.
            int i = cb->findText(ToQ(text), Qt::MatchFixedString);
            if (i >= 0) cb->setCurrentIndex(i);
        }
    }
}

std::string Dialog::GetDlgItemText(int id) const {
    Control* c = Find(this, id);
    if (!c) return std::string();
    QWidget* w = c->widget;
    if (qobject_cast<QLabel*>(w)) return c->text;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
    if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QString q = p->toPlainText();
        q.replace("\n", "\r\n");
        return FromQ(q);
    }
    if (auto* cb = qobject_cast<QComboBox*>(w)) return FromQ(cb->currentText());
    return std::string();
}

// With isSigned false the same bits are written as an unsigned number: -1 appears as 4294967295,
// which GetDlgItemInt turns back into -1 when also asked for unsigned.
void Dialog::SetDlgItemInt(int id, int value, bool isSigned) {
    if (isSigned)
        SetDlgItemText(id, std::to_string(value));
    else
        SetDlgItemText(id, std::to_string(static_cast<unsigned>(value)));
}

int Dialog::GetDlgItemInt(int id, bool* translated, bool isSigned) const {
    std::string s = GetDlgItemText(id);
    // Preset to false so that each early return reports failure. A return of 0 alone does not tell
    // an entered zero from bad text.
    if (translated) *translated = false;
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    // Leading spaces and, for signed values, one minus are accepted; a plus sign, trailing spaces
    // or other characters fail. "  -12" skips two spaces, notes the sign, builds 1 then 12, and
    // returns -12. Empty text and a lone minus fail at the length test.
    if (isSigned && i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    if (i >= s.size()) return 0;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
        // Tested at each digit, so v cannot overflow however long the text is. The narrower signed
        // range is checked after the sign is applied, as -2147483648 is allowed but 2147483648 is
        // not.
        if (v > 4294967295LL) return 0;
    }
    if (negative) v = -v;
    if (isSigned && (v > 2147483647LL || v < -2147483648LL)) return 0;
    if (translated) *translated = true;
    return isSigned ? static_cast<int>(v) : static_cast<int>(static_cast<unsigned>(v));
}

// Sends no notification and leaves the rest of a radio group alone, because clearing the others
// happens only in the clicked handler; CheckRadioButton sets a whole range. Any state but
// BST_CHECKED unchecks.
void Dialog::CheckDlgButton(int id, int state) {
    if (auto* b = As<QAbstractButton>(this, id)) {
        QSignalBlocker block(b);
        b->setChecked(state == BST_CHECKED);
    }
}

int Dialog::IsDlgButtonChecked(int id) const {
    auto* b = As<QAbstractButton>(this, id);
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void Dialog::CheckRadioButton(int first, int last, int check) {
    WindowImpl* w = impl_.get();
    if (!w->dialog) return;
    for (auto& c : w->dialog->controls) {
        // The range is one of control ids, whatever group numbers the template gave. Check boxes
        // and push buttons within it are handled too, and if check lies outside the range, all of
        // them end up unchecked.
        if (c.first < first || c.first > last || !c.second.widget) continue;
        auto* b = qobject_cast<QAbstractButton*>(c.second.widget);
        if (!b) continue;
        QSignalBlocker block(b);
        b->setChecked(c.first == check);
    }
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (Control* c = Find(this, id)) c->widget->setEnabled(enable);
}

bool Dialog::IsDlgItemEnabled(int id) const {
    Control* c = Find(this, id);
    return c && c->widget->isEnabled();
}

void Dialog::ShowDlgItem(int id, bool show) {
    if (Control* c = Find(this, id)) c->widget->setVisible(show);
}

bool Dialog::IsDlgItemVisible(int id) const {
    Control* c = Find(this, id);
    // Asks for the control's own hidden state, so the answer is right in OnInitDialog too, when
    // the dialog is not on screen yet.
    return c && !c->widget->isHidden();
}

void Dialog::SetDlgItemReadOnly(int id, bool readOnly) {
    if (auto* e = As<QLineEdit>(this, id)) SetReadOnly(e, readOnly);
    if (auto* p = As<QPlainTextEdit>(this, id)) SetReadOnly(p, readOnly);
}

bool Dialog::IsDlgItemReadOnly(int id) const {
    if (auto* e = As<QLineEdit>(this, id)) return e->isReadOnly();
    if (auto* p = As<QPlainTextEdit>(this, id)) return p->isReadOnly();
    return false;
}

void Dialog::LimitDlgItemText(int id, int bytes) {
    Control* c = Find(this, id);
    if (!c) return;
    // For a multi-line edit this is all that is needed: its handler reads the value at the next
    // change, and text already present is not cut before then.
    c->limit = bytes;
    QLineEdit* e = qobject_cast<QLineEdit*>(c->widget);
    // A plain drop-down list has no line edit and gives null here.
    if (auto* cb = qobject_cast<QComboBox*>(c->widget)) e = cb->lineEdit();
    if (e) {
        // Setting a new validator does not delete the old one, which would stay as a child of the
        // edit until the edit goes. The digits rule is handed on so that a numeric field stays
        // numeric.
        delete e->validator();
        e->setValidator(new EditValidator(e, bytes, c->digits));
    }
}

void Dialog::SetDlgItemFont(int id, const Font& font) {
    if (Control* c = Find(this, id)) c->widget->setFont(ToQFont(font));
}

void Dialog::SetDlgItemBitmap(int id, const Bitmap& bitmap) {
    if (auto* l = As<QLabel>(this, id)) l->setPixmap(bitmap.IsNull() ? QPixmap() : QPixmap::fromImage(ImageOf(bitmap)));
}

void Dialog::InvalidateDlgItem(int id) {
    if (Control* c = Find(this, id)) c->widget->update();
}

Rect Dialog::GetDlgItemRect(int id) const {
    Control* c = Find(this, id);
    if (!c) return {};
    QRect g = c->widget->geometry();
    // Right and bottom lie one past the last pixel: left 10 and width 50 give 60, whereas
    // QRect::right() would say 59. The coordinates are those of the client area.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Dialog::GotoDlgCtrl(int id) {
    if (Control* c = Find(this, id)) c->widget->setFocus(Qt::OtherFocusReason);
}

void Dialog::SetDefaultButton(int id) {
    WindowImpl* w = impl_.get();
    if (!w->dialog) return;
    // An id that belongs to no push button clears every default, after which Enter from an edit
    // means OK.
    for (auto& c : w->dialog->controls)
        if (auto* b = qobject_cast<QPushButton*>(c.second.widget)) b->setDefault(c.first == id);
}

void Dialog::SetDialogFont(const Font& font) {
    // Controls keep the places and sizes worked out while building; only the text changes.
    if (impl_->top) impl_->top->setFont(ToQFont(font));
}

void Dialog::ClickDlgButton(int id) {
    // Acts like a click by the user, including the change of state and BN_CLICKED; a disabled
    // button ignores it.
    if (auto* b = As<QAbstractButton>(this, id)) b->click();
}

// ---- ListBox ----

namespace {
QListWidget* ListOf(Dialog* d, int id) { return As<QListWidget>(d, id); }
}  // namespace

bool ListBox::IsValid() const { return ListOf(dialog_, id_) != nullptr; }

void ListBox::ResetContent() {
    if (auto* l = ListOf(dialog_, id_)) {
        // Holds the list's signals so that losing the selected row does not send LBN_SELCHANGE;
        // the other changes of content below do the same.
        QSignalBlocker block(l);
        l->clear();
    }
}

int ListBox::AddString(const std::string& text) {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    QString q = ToQ(text);
    int at = l->count();
    if (l->property("sorted").toBool()) at = SortedPosition(ListTexts(l), q);
    l->insertItem(at, q);
    return at;
}

int ListBox::InsertString(int index, const std::string& text) {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    // An index out of range, -1 for instance, appends. The place is taken as given even in a
    // sorted list.
    if (index < 0 || index > l->count()) index = l->count();
    QSignalBlocker block(l);
    l->insertItem(index, ToQ(text));
    return index;
}

int ListBox::DeleteString(int index) {
    auto* l = ListOf(dialog_, id_);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    QSignalBlocker block(l);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete l->takeItem(index);
    return l->count();
}

int ListBox::GetCount() const {
    auto* l = ListOf(dialog_, id_);
    return l ? l->count() : LB_ERR;
}

int ListBox::GetCurSel() const {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    // With single selection the selected row counts, since Qt can have a current row that is not
    // selected. With multiple selection there may be several selected rows, so the current row is
    // returned, selected or not.
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        QList<QListWidgetItem*> sel = l->selectedItems();
        return sel.isEmpty() ? LB_ERR : l->row(sel.first());
    }
    return l->currentRow() >= 0 ? l->currentRow() : LB_ERR;
}

int ListBox::SetCurSel(int index) {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    const int result = SelectRow(l, index);
    if (!l->property(kInSelChange).toBool()) {
        l->setProperty(kPinnedRow, QVariant());  // the latest choice stands
        return result;
    }
    // Chosen from inside the list's own notification: the change under way is not over yet.
    l->setProperty(kPinnedRow, index);
    return result;
}

bool ListBox::GetSel(int index) const {
    auto* l = ListOf(dialog_, id_);
    return l && index >= 0 && index < l->count() && l->item(index)->isSelected();
}

int ListBox::SetSel(int index, bool select) {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    QSignalBlocker block(l);
    // -1 stands for all rows.
    if (index == -1) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select);
        return 0;
    }
    if (index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setSelected(select);
    return 0;
}

int ListBox::GetSelCount() const {
    auto* l = ListOf(dialog_, id_);
    return l ? static_cast<int>(l->selectedItems().size()) : LB_ERR;
}

std::vector<int> ListBox::GetSelItems() const {
    std::vector<int> out;
    if (auto* l = ListOf(dialog_, id_))
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    return out;
}

std::string ListBox::GetText(int index) const {
    auto* l = ListOf(dialog_, id_);
    if (!l || index < 0 || index >= l->count()) return std::string();
    return FromQ(l->item(index)->text());
}

int ListBox::SetItemData(int index, std::intptr_t data) {
    auto* l = ListOf(dialog_, id_);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return 0;
}

std::intptr_t ListBox::GetItemData(int index) const {
    auto* l = ListOf(dialog_, id_);
    // A bad index gives LB_ERR, which stored data could also equal; a row without data gives 0.
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return static_cast<std::intptr_t>(l->item(index)->data(Qt::UserRole).toLongLong());
}

int ListBox::FindStringExact(int start, const std::string& text) const {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    QString q = ToQ(text);
    int n = l->count();
    // The search starts after start, wraps round and tests start itself last: with three rows and
    // start 1 the order is 2, 0, 1. A start of -1 begins at row 0, and an empty list never reaches
    // the modulo.
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        if (i < 0) i += n;
        if (QString::compare(l->item(i)->text(), q, Qt::CaseInsensitive) == 0) return i;
    }
    return LB_ERR;
}

int ListBox::GetTopIndex() const {
    auto* l = ListOf(dialog_, id_);
    if (!l) return LB_ERR;
    // Looks up the row just inside the top left corner of the visible area; an empty list gives 0.
    QListWidgetItem* it = l->itemAt(2, 2);
    return it ? l->row(it) : 0;
}

int ListBox::SetTopIndex(int index) {
    auto* l = ListOf(dialog_, id_);
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return 0;
}

// Can switch scrolling on but not off: a later, smaller extent leaves the policy as it is.
void ListBox::SetHorizontalExtent(int pixels) {
    Control* c = Find(dialog_, id_);
    if (!c) return;
    c->extent = pixels;
    // The list scrolls over its widest line by itself; the extent only tells whether to.
    if (auto* l = ListOf(dialog_, id_))
        if (l->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || pixels > l->viewport()->width())
            l->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

int ListBox::GetHorizontalExtent() const {
    Control* c = Find(dialog_, id_);
    return c ? c->extent : 0;
}

// ---- ComboBox ----

namespace {
QComboBox* ComboOf(Dialog* d, int id) { return As<QComboBox>(d, id); }
}  // namespace

bool ComboBox::IsValid() const { return ComboOf(dialog_, id_) != nullptr; }

void ComboBox::ResetContent() {
    if (auto* c = ComboOf(dialog_, id_)) {
        QSignalBlocker block(c);
        // clear() also empties the edit field, so what the user has typed is saved and put back.
        QString text = c->isEditable() ? c->currentText() : QString();
        c->clear();
        if (c->isEditable()) c->setEditText(text);
    }
}

int ComboBox::AddString(const std::string& text) {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    QSignalBlocker block(c);
    QString q = ToQ(text);
    int at = c->count();
    if (c->property("sorted").toBool()) at = SortedPosition(ComboTexts(c), q);
    // Qt selects the first item put into an empty combo box and copies it into the edit field. The
    // state from before the insertion is saved here so that both effects can be undone below.
    QString edit = c->currentText();
    int current = c->currentIndex();
    c->insertItem(at, q);
    // Adding items selects nothing, as on the original platform.
    if (current < 0) c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(current < 0 ? edit : c->currentText());
    return at;
}

int ComboBox::InsertString(int index, const std::string& text) {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    if (index < 0 || index > c->count()) index = c->count();
    QSignalBlocker block(c);
    // Saved for the same reason as in AddString. The sorted property is not consulted, so the
    // caller's index decides.
    int current = c->currentIndex();
    QString edit = c->currentText();
    c->insertItem(index, ToQ(text));
    if (current < 0) c->setCurrentIndex(-1);
    if (c->isEditable() && current < 0) c->setEditText(edit);
    return index;
}

int ComboBox::DeleteString(int index) {
    auto* c = ComboOf(dialog_, id_);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    QSignalBlocker block(c);
    c->removeItem(index);
    return c->count();
}

int ComboBox::GetCount() const {
    auto* c = ComboOf(dialog_, id_);
    return c ? c->count() : CB_ERR;
}

int ComboBox::GetCurSel() const {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    // Qt may keep the old index while the user types. Once the text differs from that entry,
    // nothing from the list counts as chosen.
    if (c->isEditable() && c->currentIndex() >= 0 && c->currentText() != c->itemText(c->currentIndex())) return CB_ERR;
    return c->currentIndex() >= 0 ? c->currentIndex() : CB_ERR;
}

int ComboBox::SetCurSel(int index) {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    QSignalBlocker block(c);
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        // Clearing the selection also empties the edit field, and CB_ERR is returned even if -1
        // was asked for.
        if (c->isEditable()) c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    auto* c = ComboOf(dialog_, id_);
    if (!c || index < 0 || index >= c->count()) return std::string();
    return FromQ(c->itemText(index));
}

int ComboBox::SetItemData(int index, std::intptr_t data) {
    auto* c = ComboOf(dialog_, id_);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    c->setItemData(index, QVariant::fromValue<qlonglong>(data));
    return 0;
}

std::intptr_t ComboBox::GetItemData(int index) const {
    auto* c = ComboOf(dialog_, id_);
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    return static_cast<std::intptr_t>(c->itemData(index).toLongLong());
}

int ComboBox::FindStringExact(int start, const std::string& text) const {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    QString q = ToQ(text);
    int n = c->count();
    for (int k = 1; k <= n; ++k) {
        // Same order as in ListBox: from the entry after start, round the end, start last. The
        // second modulo brings a start below -1 into range.
        int i = ((start + k) % n + n) % n;
        if (QString::compare(c->itemText(i), q, Qt::CaseInsensitive) == 0) return i;
    }
    return CB_ERR;
}

int ComboBox::SelectString(int start, const std::string& text) {
    auto* c = ComboOf(dialog_, id_);
    if (!c) return CB_ERR;
    QString q = ToQ(text);
    int n = c->count();
    for (int k = 1; k <= n; ++k) {
        int i = ((start + k) % n + n) % n;
        // Matches the beginning of an entry, unlike FindStringExact: "tok" selects "Tokyo". If
        // nothing matches, the selection is unchanged.
        if (c->itemText(i).startsWith(q, Qt::CaseInsensitive)) {
            QSignalBlocker block(c);
            c->setCurrentIndex(i);
            return i;
        }
    }
    return CB_ERR;
}

void ComboBox::LimitText(int bytes) { dialog_->LimitDlgItemText(id_, bytes); }

// ---- ListCtrl ----

namespace {
QTreeWidget* TreeOf(Dialog* d, int id) { return As<QTreeWidget>(d, id); }
}  // namespace

bool ListCtrl::IsValid() const { return TreeOf(dialog_, id_) != nullptr; }

int ListCtrl::InsertColumn(int column, const std::string& heading, int format, int width) {
    auto* t = TreeOf(dialog_, id_);
    if (!t) return -1;
    int n = t->columnCount();
    if (column < 0 || column > n) column = n;
    QStringList labels;
    // setHeaderLabels writes the headings from column 0 on, so the existing ones are collected and
    // the new one is put in its place among them.
    for (int i = 0; i < n; ++i) labels << t->headerItem()->text(i);
    labels.insert(column, ToQ(heading));
    t->setColumnCount(n + 1);
    t->setHeaderLabels(labels);
    Qt::Alignment a = format == LVCFMT_RIGHT ? Qt::AlignRight : format == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
    t->headerItem()->setTextAlignment(column, a | Qt::AlignVCenter);
    // Kept on the header so that SetItemText can align the cells it fills later; the header's own
    // alignment also contains the vertical part.
    t->headerItem()->setData(column, Qt::UserRole + 1, static_cast<int>(a));
    t->setColumnWidth(column, width);
    return column;
}

int ListCtrl::GetColumnCount() const {
    auto* t = TreeOf(dialog_, id_);
    return t ? t->columnCount() : 0;
}

int ListCtrl::InsertItem(int index, const std::string& text) {
    auto* t = TreeOf(dialog_, id_);
    if (!t) return -1;
    if (index < 0 || index > t->topLevelItemCount()) index = t->topLevelItemCount();
    QSignalBlocker block(t);
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQ(text));
    t->insertTopLevelItem(index, item);
    return index;
}

bool ListCtrl::SetItemText(int index, int subItem, const std::string& text) {
    auto* t = TreeOf(dialog_, id_);
    // Column 0 is allowed even before any column has been inserted.
    if (!t || index < 0 || index >= t->topLevelItemCount() || subItem < 0 || subItem >= std::max(t->columnCount(), 1))
        return false;
    QTreeWidgetItem* item = t->topLevelItem(index);
    item->setText(subItem, ToQ(text));
    // 0 means that no alignment was recorded for this column, and the cell keeps Qt's default.
    int a = t->headerItem()->data(subItem, Qt::UserRole + 1).toInt();
    if (a) item->setTextAlignment(subItem, static_cast<Qt::Alignment>(a) | Qt::AlignVCenter);
    return true;
}

std::string ListCtrl::GetItemText(int index, int subItem) const {
    auto* t = TreeOf(dialog_, id_);
    if (!t || index < 0 || index >= t->topLevelItemCount()) return std::string();
    return FromQ(t->topLevelItem(index)->text(subItem));
}

bool ListCtrl::DeleteItem(int index) {
    auto* t = TreeOf(dialog_, id_);
    if (!t || index < 0 || index >= t->topLevelItemCount()) return false;
    QSignalBlocker block(t);
    delete t->takeTopLevelItem(index);
    return true;
}

void ListCtrl::DeleteAllItems() {
    if (auto* t = TreeOf(dialog_, id_)) {
        QSignalBlocker block(t);
        t->clear();
    }
}

int ListCtrl::GetItemCount() const {
    auto* t = TreeOf(dialog_, id_);
    return t ? t->topLevelItemCount() : 0;
}

int ListCtrl::GetSelectedItem() const {
    auto* t = TreeOf(dialog_, id_);
    if (!t) return -1;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        if (t->topLevelItem(i)->isSelected()) return i;
    return -1;
}

bool ListCtrl::SetSelectedItem(int index) {
    auto* t = TreeOf(dialog_, id_);
    if (!t) return false;
    t->clearSelection();
    // The old selection is already gone at this point. A negative index is a request for just that
    // and succeeds, while one past the end returns false.
    if (index < 0 || index >= t->topLevelItemCount()) return index < 0;
    t->setCurrentItem(t->topLevelItem(index));
    t->topLevelItem(index)->setSelected(true);
    return true;
}

bool ListCtrl::SetItemData(int index, std::intptr_t data) {
    auto* t = TreeOf(dialog_, id_);
    if (!t || index < 0 || index >= t->topLevelItemCount()) return false;
    // Kept in column 0 under a role of its own, so it stays with the row when others are inserted
    // or deleted and does not disturb the text.
    t->topLevelItem(index)->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    return true;
}

std::intptr_t ListCtrl::GetItemData(int index) const {
    auto* t = TreeOf(dialog_, id_);
    // Gives 0 for a bad index, unlike the list and combo boxes, and 0 for a row without data too.
    if (!t || index < 0 || index >= t->topLevelItemCount()) return 0;
    return static_cast<std::intptr_t>(t->topLevelItem(index)->data(0, Qt::UserRole).toLongLong());
}

void ListCtrl::EnsureVisible(int index) {
    auto* t = TreeOf(dialog_, id_);
    if (t && index >= 0 && index < t->topLevelItemCount()) t->scrollToItem(t->topLevelItem(index));
}

}  // namespace plat
