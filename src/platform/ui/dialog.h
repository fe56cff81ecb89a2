// Dialogs built from dialog templates (resource.h), with their controls addressed by control id.
// Qt-free. The control notifications arrive in OnCommand(id, code) with the codes of ui_types.h
// (BN_CLICKED, EN_CHANGE, LBN_SELCHANGE, CBN_SELCHANGE, CBN_EDITCHANGE, NM_DBLCLK, ...); ids 1 and
// 2 (OK, Cancel) go to OnOK / OnCancel when OnCommand does not take them. Enter presses the
// default button, Esc and the close box run OnCancel.
//
// As on the original platform, notifications are not sent for changes the program makes itself,
// except EN_CHANGE, which also follows SetDlgItemText.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/resource.h"
#include "platform/ui/window.h"

namespace plat {

class Bitmap;
class Dialog;
class Font;
class Menu;

// Handles to the controls of a dialog; they stay usable while the dialog's window exists and do
// nothing (returning LB_ERR / CB_ERR / empty) for a missing control.
class ListBox {
public:
    ListBox(Dialog* dialog, int id) : dialog_(dialog), id_(id) {}
    bool IsValid() const;
    void ResetContent();
    int AddString(const std::string& text);  // index; sorted lists insert in order
    int InsertString(int index, const std::string& text);  // -1 appends
    int DeleteString(int index);  // remaining count or LB_ERR
    int GetCount() const;
    int GetCurSel() const;  // LB_ERR when none
    int SetCurSel(int index);  // -1 clears
    bool GetSel(int index) const;
    int SetSel(int index, bool select = true);  // multiple-selection lists; -1 = all
    int GetSelCount() const;
    std::vector<int> GetSelItems() const;
    std::string GetText(int index) const;
    int SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    int FindStringExact(int start, const std::string& text) const;  // LB_ERR when absent
    int GetTopIndex() const;
    int SetTopIndex(int index);
    void SetHorizontalExtent(int pixels);
    int GetHorizontalExtent() const;

private:
    Dialog* dialog_;
    int id_;
};

class ComboBox {
public:
    ComboBox(Dialog* dialog, int id) : dialog_(dialog), id_(id) {}
    bool IsValid() const;
    void ResetContent();
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    int DeleteString(int index);
    int GetCount() const;
    int GetCurSel() const;  // CB_ERR when none
    int SetCurSel(int index);  // -1 clears
    std::string GetLBText(int index) const;
    int SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    int FindStringExact(int start, const std::string& text) const;
    int SelectString(int start, const std::string& text);  // selects the first item starting so
    void LimitText(int bytes);  // editable combos, CP932 bytes

private:
    Dialog* dialog_;
    int id_;
};

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

class ListCtrl {
public:
    ListCtrl(Dialog* dialog, int id) : dialog_(dialog), id_(id) {}
    bool IsValid() const;
    int InsertColumn(int column, const std::string& heading, int format = LVCFMT_LEFT, int width = 80);
    int GetColumnCount() const;
    int InsertItem(int index, const std::string& text);  // index of the new row
    bool SetItemText(int index, int subItem, const std::string& text);
    std::string GetItemText(int index, int subItem) const;
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const;
    int GetSelectedItem() const;  // first selected row or -1
    bool SetSelectedItem(int index);  // -1 clears
    bool SetItemData(int index, std::intptr_t data);
    std::intptr_t GetItemData(int index) const;
    void EnsureVisible(int index);

private:
    Dialog* dialog_;
    int id_;
};

class Dialog : public Window {
public:
    // The template is looked up when the dialog is created (resource language first).
    explicit Dialog(int templateId, Window* parent = nullptr);
    Dialog(const DialogResource* dialogTemplate, Window* parent);
    ~Dialog() override;

    // Runs the dialog owner-modally: the parent window takes no input meanwhile, the program's
    // other windows stay live. Returns the EndDialog value (-1 when the template is missing).
    int DoModal();
    // Creates the dialog modeless and shows it.
    bool Create(Window* parent = nullptr);
    void EndDialog(int result);  // modal: ends the loop; modeless: hides the window
    int TemplateId() const;

    virtual bool OnInitDialog();  // return value is not used (focus goes to the first control)
    virtual void OnOK();          // default: EndDialog(1)
    virtual void OnCancel();      // default: EndDialog(2)
    // Painting of a CR_OWNERDRAW control: rect is the control's client rectangle.
    virtual void OnDrawItem(int id, DC& dc, const Rect& rect);

    // ---- controls by id ----
    bool HasDlgItem(int id) const;
    void SetDlgItemText(int id, const std::string& text);  // CP932; multi-line edits take "\r\n"
    std::string GetDlgItemText(int id) const;
    void SetDlgItemInt(int id, int value, bool isSigned = true);
    int GetDlgItemInt(int id, bool* translated = nullptr, bool isSigned = true) const;
    void CheckDlgButton(int id, int state);  // BST_CHECKED / BST_UNCHECKED
    int IsDlgButtonChecked(int id) const;
    // Checks check and clears every other radio button with an id in first..last; a check
    // outside the range clears them all.
    void CheckRadioButton(int first, int last, int check);
    void EnableDlgItem(int id, bool enable);
    bool IsDlgItemEnabled(int id) const;
    void ShowDlgItem(int id, bool show);
    bool IsDlgItemVisible(int id) const;
    void SetDlgItemReadOnly(int id, bool readOnly);
    bool IsDlgItemReadOnly(int id) const;
    void LimitDlgItemText(int id, int bytes);  // input limit in CP932 bytes (0 = none)
    void SetDlgItemFont(int id, const Font& font);
    void SetDlgItemBitmap(int id, const Bitmap& bitmap);  // CR_BITMAP
    void InvalidateDlgItem(int id);
    Rect GetDlgItemRect(int id) const;  // in the dialog's client coordinates
    void GotoDlgCtrl(int id);
    void SetDefaultButton(int id);
    void SetDialogFont(const Font& font);  // every control
    // Keeps the dialog in front of every other window; it is not moved, sized or activated. Call
    // it from OnInitDialog, before the dialog shows.
    void SetTopMost(bool topMost);
    bool IsTopMost() const;
    Menu* GetDialogMenu() const;  // the template's menu bar, null when none
    ListBox GetListBox(int id) { return ListBox(this, id); }
    ComboBox GetComboBox(int id) { return ComboBox(this, id); }
    ListCtrl GetListCtrl(int id) { return ListCtrl(this, id); }

    // As the user does it: a click on a button, check box or radio button (with its notification).
    void ClickDlgButton(int id);

    // Tests: runs once every modal dialog is up, before the user could act; the function drives
    // the controls and ends the dialog (EndDialog or ClickDlgButton). Pass null to clear.
    static void SetModalHook(std::function<void(Dialog& dialog)> hook);

private:
    int templateId_;
    const DialogResource* template_;
    Window* parent_;
};

}  // namespace plat
