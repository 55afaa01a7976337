#pragma once
// The quick-entry grid: text modules typed or pasted from a spreadsheet, taken into the collection.

#include <QDialog>

#include "platform/ui/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

// Turns the bracket placeholders of other programs into ours: the named ones first, then
// "[...]" that is a placeholder or a gender alternative; other brackets stay as they are.
QString ConvertTBVariables(const QString &text);

class TfrmTBImportTabelle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTBImportTabelle(QWidget *owner = nullptr);
    void Execute();
    // Pastes tab-separated rows at the current cell, in the columns' shown order; the rows pasted.
    int PasteText(const QString &text);
    // Writes the Fachbereich of row 1 into every row with a text.
    void BereichFuerAlle();
    // Takes the rows with code and text into the current collection; the number stored.
    int Uebernehmen();
    // Recognises the columns by their headers.
    void DetectColumns();

    int ColCode = 0, ColBereich = 1, ColText = 2, ColWertung = 3;
    QString NewCode;

    ui::StringGrid *sg;
    QPushButton *btPaste;
    QPushButton *btHelp;
    QPushButton *btOK;
    QPushButton *btClose;
    QMenu *pmnu;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
