#pragma once
// The six small word-processor dialogs every editor window uses, and the
// wrappers that run them for an editor: view options, choice text, line and page
// breaks, document variable, form background picture and page frame, table
// properties.

#include <QDialog>
#include <functional>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// "Textverarbeitung anpassen": edits the view-option flags of the editors.
class TfrmZLWPTOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTOptions(QWidget *owner = nullptr);
    // Shows the flags, runs modally; on "&OK" the flags take the boxes' states.
    bool execute(wp::Editor *aWPT);
    // "Standardwerte": after the question, ticks the recommended boxes (flags change only with OK).
    void Standardwerte();

    QCheckBox *cbKorrektAnfuehrungszeichen, *cbShowCR, *cbShowSPC, *cbShowGridlines, *cbShowFields,
        *cbShowBookmarks, *cbShowToolbar;
    QPushButton *btStandardwerte;
};

// "Link einfügen": a shown text and a link; used for choice texts.
class TfrmZLWPTHyperlink : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTHyperlink(QWidget *owner = nullptr);
    // True on "&OK" when both texts are filled in.
    bool execute();

    QLabel *lbText, *lbLink;
    QLineEdit *edText, *edLink;
    QString LinkText;
    QString LinkURL;
};

// "Zeilen- und Seitenumbruch": widow/orphan control and keep attributes.
class TfrmZLWPTAbsatzkontrolle : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTAbsatzkontrolle(QWidget *owner = nullptr);
    // Applies the choices to the editor on "&OK".
    bool execute(wp::Editor *aWPT);

    QCheckBox *cbAbsatzkontrolle, *cbNichtTrennen, *cbZusammenhalten;
};

// " Dokumentvariable einfügen": name and value.
class TfrmZLWPRTFVariableSet : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPRTFVariableSet(QWidget *owner = nullptr);
    bool execute();

    QLineEdit *edName, *edWert;
};

// " Formularhintergrund": the background picture ("HG") and page frame ("RM4").
class TfrmZLWPTWatermark : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTWatermark(QWidget *owner = nullptr);
    // Sets "HG" and "RM4" of the editor's document on "OK".
    bool Execute(wp::Editor *aWPT, const QString &aImageDir);

    QComboBox *eWasserzeichenFile;
    QSpinBox *eWasserzeichenX, *eWasserzeichenY, *eWasserzeichenB, *eWasserzeichenH;
    QSpinBox *eRahmenLinks, *eRahmenOben, *eRahmenRechts, *eRahmenUnten, *eRahmenBreite;
    QCheckBox *cbBildschirm;
};

// "Tabelleneigenschaften".
class TfrmZLWPTTabelleneigenschaften : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZLWPTTabelleneigenschaften(QWidget *owner = nullptr);
    bool execute();

    QLineEdit *eTableName;
    QDoubleSpinBox *eTableWidth, *eCellWidth, *eRowHeight;
    QComboBox *cbTableBoxAlign, *cbVertAlign, *cbRowheightFormat;
};

// --- Wrappers: each creates its dialog for the call and releases it.
// Options; when confirmed and an editor is given, its document is marked modified,
// the flags are applied to it and it is repainted.
bool ShowWPTOptions(QWidget *owner, wp::Editor *editor);
// Choice text at the cursor ("Auswahltext einfügen").
bool InsertAuswahltext(wp::Editor &editor);
bool ShowAbsatzkontrolle(wp::Editor &editor);
// Background picture and frame; an empty folder means the template picture folder.
bool ShowFormularhintergrund(wp::Editor &editor, const QString &imageDir);
bool SetRTFVariableDialog(wp::Editor &editor);
// Table at the cursor; without one the user is told so.
bool ShowTabelleneigenschaften(QWidget *owner, wp::Editor &editor);
// The editors' table commands at the cursor's cell: a row or column added after
// it, or its row or column deleted (the last one takes the table with it); the
// cell split back into single cells, merged over the selected cells, or with the
// cell to its right or below. Without a table the user is told so; rows and
// columns under form protection as well, since they carry the form's fields.
enum class TTabellenBefehl {
    ZeileEinfuegen,
    ZeileLoeschen,
    SpalteEinfuegen,
    SpalteLoeschen,
    ZellenTeilen,
    ZellenVerbinden,
    ZellenHorizontal,
    ZellenVertikal
};
bool TabelleBearbeiten(QWidget *owner, wp::Editor &editor, TTabellenBefehl befehl);
// The four row and column commands of the context menus' "Tabellen bearbeiten", in
// their order; geaendert hears whether the table changed.
void TabellenbefehleEinfuegen(QMenu *menu, QWidget *owner, wp::Editor &editor,
                              const std::function<void(bool)> &geaendert);
// Turned text (90, 180 or 270 degrees) into the table cell at the cursor; an empty
// text is asked for first. Without a table cell, or where the form is protected,
// the user is told so.
bool InsertGedrehterText(QWidget *owner, wp::Editor &editor, const QString &text, int angle);

// Applies the view-option flags to an editor (marks, quotes).
void ApplyWPTAnsichtOptionen(wp::Editor &editor);
