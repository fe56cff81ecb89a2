// Menus over QMenu: every command item is a QAction whose objectName is its command id.
#include "platform/ui/menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <vector>

#include "platform/sys/message_box.h"
#include "platform/ui/application.h"
#include "platform/ui/resource.h"
#include "platform/ui/ui_private.h"
#include "platform/ui/window.h"

namespace plat {

// Keeps a tree of QMenu objects and carries a chosen command to the owning window as a numeric id.
// A node owns its QMenu and its sub-menus and points back to its parent; the owner window is set
// on the menu attached to a bar or being tracked, and sub-menus find it by walking up. Calls that
// change an existing item first look it up by position or by a depth-first id search. On a bar the
// action's triggered signal dispatches the choice at once; under TrackPopupMenu that signal stays
// quiet and the choice is returned or posted after the popup closes.
struct MenuImpl {
    Menu* self = nullptr;
    QMenu* menu = nullptr;
    Menu* parent = nullptr;
    std::vector<std::unique_ptr<Menu>> subs;
    QMenuBar* bar = nullptr;
    Window* owner = nullptr;
    int tracking = 0;  // TrackPopupMenu runs on this menu: it reports the choice itself

    ~MenuImpl() {
        // Sub-menus go first, while this QMenu still exists, and each takes the same choice below
        // between deleting now and deleting later.
        subs.clear();
        if (!menu) return;
        if (HandlerScope::Active()) {
            // A handler is running, perhaps for an item of this very menu (a window closed from
            // its own menu): Qt still finishes that choice on the menu after the handler, so the
            // menu goes once control is back in the event loop, its hooks cut as this side is gone.
            QObject::disconnect(menu, &QMenu::aboutToShow, menu, nullptr);
            for (QAction* a : menu->actions()) QObject::disconnect(a, &QAction::triggered, a, nullptr);
            DeleteLater(menu);
        } else {
            delete menu;
        }
    }

    // A popup's entry in its parent is the menuAction of its own QMenu, so comparing actions tells
    // a sub-menu from a command. Null means a plain item or a separator.
    Menu* SubOf(QAction* a) const {
        for (const auto& s : subs)
            if (s->impl_->menu->menuAction() == a) return s.get();
        return nullptr;
    }

    // Finds an item: by position in this menu or by command through the sub-menus.
    bool FindItem(unsigned item, unsigned flags, MenuImpl** where, QAction** action) {
        const QList<QAction*> actions = menu->actions();
        if (flags & MF_BYPOSITION) {
            // Separators and sub-menus count as positions here, and a negative number cast to
            // unsigned fails this test too.
            if (item >= static_cast<unsigned>(actions.size())) return false;
            *where = this;
            *action = actions[static_cast<int>(item)];
            return true;
        }
        // Depth-first in display order, so the first item with the id wins and where is set to the
        // sub-menu that holds it, not the menu the search began in. Separators are passed over
        // because their unset data reads as 0 and would match a search for id 0.
        for (QAction* a : actions) {
            if (Menu* sub = SubOf(a)) {
                if (sub->impl_->FindItem(item, flags, where, action)) return true;
            } else if (!a->isSeparator() && a->data().toInt() == static_cast<int>(item)) {
                *where = this;
                *action = a;
                return true;
            }
        }
        return false;
    }

    // Walks up to the root because TrackPopupMenu marks just the menu it was called on, while the
    // choice may come from a sub-menu deep below it.
    bool Tracked() const {
        for (const MenuImpl* m = this; m; m = m->parent ? m->parent->impl_.get() : nullptr)
            if (m->tracking) return true;
        return false;
    }

    Window* OwnerWindow() const {
        for (const MenuImpl* m = this; m; m = m->parent ? m->parent->impl_.get() : nullptr)
            if (m->owner) return m->owner;
        return nullptr;
    }

    // A QMenuBar holds its own list of the root's actions, so a change to the root has to be
    // copied to the bar. Sub-menus are shown by their own QMenu and need nothing.
    void Changed() {
        if (bar && !parent) AttachMenuBarNow();
    }

    void AttachMenuBarNow() {
        // Clearing the bar only takes the actions off it; they belong to the menus, which is why
        // they can be added straight back.
        bar->clear();
        for (QAction* a : menu->actions()) bar->addAction(a);
    }

    // Separators count in this index, so the popup after one popup and one separator gives 2. A
    // menu without a parent gives 0.
    int IndexInParent() const {
        if (!parent) return 0;
        return static_cast<int>(parent->impl_->menu->actions().indexOf(menu->menuAction()));
    }
};

namespace {
std::function<int(Menu&, Point)>& Responder() {
    static std::function<int(Menu&, Point)> r;
    return r;
}

QAction* MakeAction(MenuImpl* where, unsigned flags, int id, const std::string& text) {
    // The QMenu is the action's parent object, so the action cannot outlive the menu that its
    // handler below points to.
    auto* a = new QAction(where->menu);
    if (flags & MF_SEPARATOR) {
        a->setSeparator(true);
        return a;
    }
    a->setText(ToQ(text));
    a->setObjectName(QString::number(id));
    a->setData(id);
    if (flags & (MF_GRAYED | MF_DISABLED)) a->setEnabled(false);
    if (flags & MF_CHECKED) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    QObject::connect(a, &QAction::triggered, a, [a, where, id](bool checked) {
        // Qt flips a checkable item as it is chosen; here the check is the program's to set, so
        // a command that is refused or does nothing leaves the item showing the state as it is.
        if (a->isCheckable()) a->setChecked(!checked);
        // During TrackPopupMenu the command is delivered from there; dispatching here as well
        // would run it twice.
        if (where->Tracked()) return;
        Window* owner = where->OwnerWindow();
        if (!owner) return;
        Dispatch d(owner->Impl());
        if (d) d->OnCommand(static_cast<unsigned>(id), 0);
    });
    return a;
}
}  // namespace

void AttachMenuBar(Menu* menu, QMenuBar* bar, Window* owner) {
    if (!bar) return;
    if (!menu) {
        bar->clear();
        return;
    }
    menu->Impl()->bar = bar;
    menu->Impl()->owner = owner;
    menu->Impl()->AttachMenuBarNow();
}

Menu::Menu() : impl_(std::make_unique<MenuImpl>()) {
    EnsureApplication();
    impl_->self = this;
    impl_->menu = new QMenu;
    // The handler keeps a raw pointer to the private part. That holds because the connection ends
    // when the QMenu is deleted, and the destructor cuts it when the deletion is put off.
    MenuImpl* m = impl_.get();
    QObject::connect(impl_->menu, &QMenu::aboutToShow, impl_->menu, [m]() {
        Window* owner = m->OwnerWindow();
        if (!owner) return;
        Dispatch d(owner->Impl());
        if (d) d->OnInitMenuPopup(*m->self, static_cast<unsigned>(m->IndexInParent()), false);
    });
}

Menu::~Menu() = default;

std::unique_ptr<Menu> Menu::CreateMenu() { return std::unique_ptr<Menu>(new Menu); }
std::unique_ptr<Menu> Menu::CreatePopupMenu() { return std::unique_ptr<Menu>(new Menu); }

std::unique_ptr<Menu> Menu::LoadMenu(int resourceId) {
    const MenuResource* res = FindMenuResource(resourceId);
    if (!res) return nullptr;
    std::unique_ptr<Menu> root(new Menu);
    // The stack holds the chain of open popups with the root at the bottom. For POPUP, ITEM, END,
    // ITEM the first item goes into the popup and the second into the root. The raw pointers stay
    // valid because InsertPopup moves only the ownership, not the Menu object.
    std::vector<Menu*> stack{root.get()};
    for (std::size_t i = 0; i < res->count; ++i) {
        const MenuItemResource& r = res->items[i];
        Menu* current = stack.back();
        switch (r.kind) {
            case MR_ITEM: current->AppendMenu(r.flags & ~MF_SEPARATOR, r.id, r.text ? r.text : ""); break;
            case MR_SEPARATOR: current->AppendMenu(MF_SEPARATOR, 0, ""); break;
            case MR_POPUP: {
                std::unique_ptr<Menu> sub(new Menu);
                Menu* raw = sub.get();
                current->InsertPopup(-1, std::move(sub), r.text ? r.text : "", r.flags);
                stack.push_back(raw);
                break;
            }
            case MR_END:
                // The root is never popped, so a surplus MR_END is ignored and stack.back() always
                // has a menu to return.
                if (stack.size() > 1) stack.pop_back();
                break;
        }
    }
    return root;
}

int Menu::GetMenuItemCount() const { return static_cast<int>(impl_->menu->actions().size()); }

int Menu::GetMenuItemID(int pos) const {
    const QList<QAction*> actions = impl_->menu->actions();
    if (pos < 0 || pos >= actions.size()) return -1;
    QAction* a = actions[pos];
    if (impl_->SubOf(a)) return -1;
    if (a->isSeparator()) return 0;
    return a->data().toInt();
}

Menu* Menu::GetSubMenu(int pos) const {
    const QList<QAction*> actions = impl_->menu->actions();
    if (pos < 0 || pos >= actions.size()) return nullptr;
    return impl_->SubOf(actions[pos]);
}

namespace {
// The action before which an item goes; null appends. False when the position is not found.
bool InsertionPoint(MenuImpl* m, int pos, unsigned flags, MenuImpl** where, QAction** before) {
    *where = m;
    *before = nullptr;
    if (pos < 0) return true;
    if (flags & MF_BYPOSITION) {
        const QList<QAction*> actions = m->menu->actions();
        // A position past the end leaves before null, so the item is appended instead of refused.
        // An unknown command id, by contrast, makes the insertion fail.
        if (pos < actions.size()) *before = actions[pos];
        return true;
    }
    return m->FindItem(static_cast<unsigned>(pos), MF_BYCOMMAND, where, before);
}
}  // namespace

bool Menu::InsertMenu(int pos, unsigned flags, int id, const std::string& text) {
    MenuImpl* where;
    QAction* before;
    // By command the new item lands beside the one found, so where may be a sub-menu and not this
    // menu.
    if (!InsertionPoint(impl_.get(), pos, flags, &where, &before)) return false;
    QAction* a = MakeAction(where, flags, id, text);
    where->menu->insertAction(before, a);
    where->Changed();
    return true;
}

bool Menu::AppendMenu(unsigned flags, int id, const std::string& text) {
    return InsertMenu(-1, flags | MF_BYPOSITION, id, text);
}

bool Menu::InsertPopup(int pos, std::unique_ptr<Menu> popup, const std::string& text, unsigned flags) {
    if (!popup) return false;
    MenuImpl* where;
    QAction* before;
    if (!InsertionPoint(impl_.get(), pos, flags | (pos < 0 ? MF_BYPOSITION : (flags & MF_BYPOSITION)), &where,
                        &before))
        return false;
    // The popup's own menuAction becomes the entry, which is what SubOf later recognises. Its data
    // of -1 keeps it from passing for a command id.
    QAction* a = popup->impl_->menu->menuAction();
    a->setText(ToQ(text));
    a->setData(-1);
    if (flags & (MF_GRAYED | MF_DISABLED)) a->setEnabled(false);
    popup->impl_->parent = where->self;
    where->menu->insertAction(before, a);
    where->subs.push_back(std::move(popup));
    where->Changed();
    return true;
}

bool Menu::AppendPopup(std::unique_ptr<Menu> popup, const std::string& text) {
    return InsertPopup(-1, std::move(popup), text, MF_BYPOSITION);
}

int Menu::CheckMenuItem(unsigned item, unsigned flags) {
    MenuImpl* where;
    QAction* a;
    if (!impl_->FindItem(item, flags, &where, &a)) return -1;
    int previous = a->isChecked() ? static_cast<int>(MF_CHECKED) : 0;
    // Only a ticked item is checkable: the style draws an empty box beside an unticked checkable
    // one, where the item should look like any other.
    const bool checked = (flags & MF_CHECKED) != 0;
    // Unticking an item also makes it uncheckable, so a later choice of it is not flipped by Qt at
    // all.
    a->setCheckable(checked);
    a->setChecked(checked);
    return previous;
}

int Menu::EnableMenuItem(unsigned item, unsigned flags) {
    MenuImpl* where;
    QAction* a;
    if (!impl_->FindItem(item, flags, &where, &a)) return -1;
    int previous = a->isEnabled() ? 0 : static_cast<int>(MF_GRAYED);
    // Grayed and disabled are one state here, and the previous state is reported as MF_GRAYED for
    // both.
    a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
    return previous;
}

void Menu::EnableAllCommands() {
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        if (Menu* sub = GetSubMenu(i)) {
            sub->EnableAllCommands();
            continue;
        }
        const int id = GetMenuItemID(i);
        // Separators give id 0 and are left out by this test; sub-menus were handled by the
        // recursion above.
        if (id > 0) EnableMenuItem(static_cast<unsigned>(id), MF_BYCOMMAND | MF_ENABLED);
    }
}

bool Menu::SetMenuItemText(unsigned item, unsigned flags, const std::string& text) {
    MenuImpl* where;
    QAction* a;
    if (!impl_->FindItem(item, flags, &where, &a)) return false;
    a->setText(ToQ(text));
    return true;
}

std::string Menu::GetMenuString(unsigned item, unsigned flags) const {
    MenuImpl* where;
    QAction* a;
    if (!impl_->FindItem(item, flags, &where, &a)) return std::string();
    return FromQ(a->text());
}

int Menu::GetMenuState(unsigned item, unsigned flags) const {
    MenuImpl* where;
    QAction* a;
    // Test the result for -1 before testing single flags, since -1 has every bit set.
    if (!impl_->FindItem(item, flags, &where, &a)) return -1;
    int state = 0;
    if (a->isChecked()) state |= static_cast<int>(MF_CHECKED);
    if (!a->isEnabled()) state |= static_cast<int>(MF_GRAYED);
    if (a->isSeparator()) state |= static_cast<int>(MF_SEPARATOR);
    if (where->SubOf(a)) state |= static_cast<int>(MF_POPUP);
    return state;
}

bool Menu::RemoveMenu(unsigned item, unsigned flags) {
    MenuImpl* where;
    QAction* a;
    if (!impl_->FindItem(item, flags, &where, &a)) return false;
    if (Menu* sub = where->SubOf(a)) {
        where->menu->removeAction(a);
        // Erasing the owner destroys the sub-menu together with its QMenu and menuAction, so the
        // action must not be deleted here too. A plain item has no such owner, and removeAction
        // only detaches it, hence the delete in the other branch.
        for (auto it = where->subs.begin(); it != where->subs.end(); ++it) {
            if (it->get() == sub) {
                where->subs.erase(it);
                break;
            }
        }
    } else {
        where->menu->removeAction(a);
        delete a;
    }
    where->Changed();
    return true;
}

int Menu::TrackPopupMenu(unsigned flags, int x, int y, Window* owner) {
    NoteNestedLoop();
    EnsureApplication();
    // The owner may be destroyed while the popup's event loop runs. The weak pointer lets the code
    // after it find that out instead of using a dead window.
    std::weak_ptr<WindowImpl> ownerImpl;
    if (owner && owner->Impl()) ownerImpl = owner->Impl()->shared_from_this();
    // The previous owner is put back afterwards, so a menu that also hangs on a bar keeps its
    // bar's window.
    Window* previous = impl_->owner;
    impl_->owner = owner;
    ++impl_->tracking;
    int id = 0;
    if (Responder()) {
        // No QMenu is shown on this path, so aboutToShow does not fire and the owner's preparation
        // of the items is called by hand.
        if (owner) {
            Dispatch d(owner->Impl());
            if (d) d->OnInitMenuPopup(*this, 0, false);
        }
        id = Responder()(*this, Point{x, y});
    } else {
        QAction* a = impl_->menu->exec(QPoint(x, y));
        // exec returns the chosen action even when it lies in a sub-menu, or null when the menu is
        // dismissed; id then stays 0.
        if (a && !a->isSeparator() && !impl_->SubOf(a) && a->data().toInt() > 0) id = a->data().toInt();
    }
    impl_->owner = previous;
    --impl_->tracking;
    if (flags & TPM_RETURNCMD) return id;
    auto alive = ownerImpl.lock();
    // A dismissed menu posts nothing, yet the result is still 1.
    if (id > 0 && alive && alive->owner) alive->owner->PostMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
    return 1;
}

void Menu::SetPopupResponder(std::function<int(Menu&, Point)> responder) { Responder() = std::move(responder); }

}  // namespace plat
