#pragma once
// The table editor of a text-module collection: list, filters and every command
// that adds, changes, marks, moves, renames, deletes, imports, exports and prints.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TfrmTBTabelle : public QDialog {
    Q_OBJECT
public:
    enum Column { ColKZ = 0, ColText = 1, ColBereich = 2, ColID = 3, ColM = 4 };

    explicit TfrmTBTabelle(QWidget *owner = nullptr);
    bool execute();

    // Sets the filter boxes from the store; fills the grid from the boxes.
    void SetFilter();
    void TBTableFill();
    // The row of the current module; -1 when none.
    int currentRow() const;
    void selectRowOfCode(const QString &code);
    void selectRow(int row);

    // Commands; each checks the administrator password and the write protection itself.
    void acTBInsertExecute();
    void acTBCopyExecute();
    void acTBEditExecute();
    void acTBDeleteExecute(bool withoutQuestion = false);
    void btTBMarkierenClick();
    void ImportDatei();
    void ImportMuster();
    void ImportTabelle();
    void Export();
    void BereichRename();
    void Verschieben();
    void DeleteSammlung();
    void DeleteGruppe();
    // "Textbausteine Gruppe löschen" only with a chosen Fachbereich.
    void UpdateDeleteMenu();
    void DeleteMarkiert();
    void Print();

    int FTBID = -1;
    QString FMusterbausteindatei;

    ui::StringGrid *sgTB;
    QComboBox *cbSammlung;
    QComboBox *cbBereich;
    QComboBox *cbTBWertung;
    QLabel *lbBereich;
    QPushButton *btTBNew, *btTBEdit, *btTBDelete, *btPrint, *btTBCopy, *btTBMarkieren;
    QAction *acTBInsert, *acTBEdit, *acTBDelete, *acTBCopy;
    QAction *pmnuImportDatei, *pmnuImportTabelle, *pmnuImportZLS, *pmnuImportMuster, *pmnuExport;
    QAction *pmnuBereichRename, *pmnuVerschieben, *pmnuDeleteSammlung, *pmnuDeleteGruppe, *pmnuDeleteMarkiert;
    QAction *pmnuPrint, *pmnuBeenden, *pmnuHilfe;
    QMenu *mnuImport, *mnuDelete, *mnuBearbeiten;
    QMenuBar *menuBar;
    QStatusBar *statusBar;
    QLabel *lbStatus;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayChange();
    void afterSave(const QString &code, bool collectionsChanged);
    void updateCommands(int count);
};
