#pragma once
// The picker beside an editor: inserts text modules, recently used texts, the
// pupil's notes and grade codes at the editor's cursor. One instance at a time.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

namespace tbgrid {
class ModulGrid;
}

class TfrmTBSelectZeugnis : public QWidget {
    Q_OBJECT
public:
    explicit TfrmTBSelectZeugnis(QWidget *owner = nullptr);
    ~TfrmTBSelectZeugnis() override;

    QPointer<wp::Editor> AWPT;
    QPointer<QWidget> AMainForm;
    QString aTBCode;

    void TBTableFill();
    void UpdateDaten();
    // The text the active page offers for insertion (filled); empty: nothing.
    QString textToInsert();
    // Inserts the active page's text at the editor's cursor; false when nothing was inserted.
    bool Uebernehmen();
    // Inserts a text as typed (plain) or, for a rich text, formatted over the selection.
    bool insertIntoEditor(const QString &text);
    // The captions of the forms-of-address menu for the current pupil.
    QStringList Anreden() const;

    // Opens the table editor and the list print; unset: their commands are disabled.
    static std::function<void()> &TableEditor();
    static std::function<void()> &ListPrint();

    QTabWidget *pgc;
    QWidget *tbsBausteinsammlung, *tbsLetzteBausteine, *tbsNotizen, *tbsNoten;
    tbgrid::ModulGrid *sgTB;
    ui::StringGrid *sgLetzteBausteine, *sgNotizen, *sgNotenfelder;
    QComboBox *cbSammlung, *cbBereich, *cbTBWertung, *eKategorie;
    QLabel *lbBereich;
    QCheckBox *cbNZ;
    QToolButton *btCloseAfterInsert;
    QPushButton *btAusrichten, *btTBEdit, *btHelp, *btOK, *btCancel, *btSchuelername;
    QList<QPushButton *> charButtons;  // B1 .. B9, b10
    QMenu *pmnuAnreden;
    QMenu *pmnuTextbausteine;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillNotes();
    void fillNotenfelder();
    void fillLetzte();
    void afterInsert();
    void ausrichten();
};

extern QPointer<TfrmTBSelectZeugnis> frmTBSelectZeugnis;

// Opens the picker beside an editor, or refreshes it when it is open.
TfrmTBSelectZeugnis *ShowTBSelectZeugnis(QWidget *mainForm, wp::Editor *editor, bool notenfelder);
