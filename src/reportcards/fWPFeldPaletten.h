#pragma once
// The three field palettes beside an editor: data fields (filled by the
// program), form fields (filled by the teacher) and check boxes. Each is a
// stay-on-top tool window that inserts into its editor `aWPT` at the cursor.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <initializer_list>

#include "platform/ui/WidgetsFwd.h"
#include "platform/wp/Fwd.h"

// --- the field catalogue
// The data sources offered, in order ("schule", "schueler", "zeugnis").
QStringList DatenfeldQuellen();
// The names of a source (trimmed; any letter case); empty for any other source.
QStringList DatenfeldKatalog(const QString &quelle);
// The merge field a data-field palette inserts: name + "@" + source, "Feld" without a name.
QString DatenfeldName(const QString &name, const QString &quelle);
// Characters typed into a field-name box: letters A-Z/a-z, digits, "_-./<>@" and Backspace.
bool FeldnameZeichenErlaubt(QChar c);
// The form-field pattern behind a button "N", "T", "F", "K" ("Note_XX@zeugnis", ...).
QString FormularfeldMuster(QChar knopf);

// The check-box symbols: the list's caption, the object's name and its source.
struct TAnkreuzSymbol {
    const char *Eintrag;
    const char *Objekt;
    const char *Quelle;
};
const QList<TAnkreuzSymbol> &AnkreuzfeldSymbole();
// The object a check-box palette inserts for symbol index and (optional) field name.
wp::TextObject AnkreuzfeldObjekt(int symbol, const QString &feldname);

// Inserts into the editor at the cursor and marks it modified; false (nothing
// changed) for a read-only editor.
bool DatenfeldEinfuegen(wp::Editor &editor, const QString &name);
bool FormularfeldEinfuegen(wp::Editor &editor, const QString &name);
bool AnkreuzfeldEinfuegen(wp::Editor &editor, const wp::TextObject &object);

// The common frame: a tool window that stays on top, "Einfügen" and "Schließen".
class TfrmWPFeldPalette : public QDialog {
    Q_OBJECT
public:
    explicit TfrmWPFeldPalette(QWidget *owner);
    QPointer<wp::Editor> aWPT;
    QPushButton *btEinfuegen, *btSchliessen;
    // Brings the palette to the front without blocking.
    void zeigen();
    virtual bool Einfuegen() = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Keeps typed characters of a field-name box to the allowed ones.
    void filterNamen(QWidget *box);
};

class TfrmWPDatenfeld : public TfrmWPFeldPalette {
    Q_OBJECT
public:
    explicit TfrmWPDatenfeld(QWidget *owner);
    QComboBox *cbDatenquelle, *cbFeldname;
    QLabel *lbFeldname;
    void FillFeldnamen();
    QString Feldname() const;
    bool Einfuegen() override;
};

class TfrmWPFormularfeld : public TfrmWPFeldPalette {
    Q_OBJECT
public:
    explicit TfrmWPFormularfeld(QWidget *owner);
    QComboBox *cbFeldname;
    void SetNamen(const QStringList &names);
    bool Einfuegen() override;
};

// Frees itself on closing.
class TfrmWPAnkreuzfeld : public TfrmWPFeldPalette {
    Q_OBJECT
public:
    explicit TfrmWPAnkreuzfeld(QWidget *owner);
    QComboBox *cbFormatAKF;
    QLineEdit *eFeldName;
    bool Einfuegen() override;
};

// --- the palettes of one window: one is open at a time
// Closes those of the palettes that are open.
void PalettenSchliessen(std::initializer_list<QDialog *> paletten);
// Closes the window's palettes, creates this one on first use (owner the window),
// hands it the editor and shows it.
template <class Palette>
Palette *PaletteZeigen(QPointer<Palette> &palette, QWidget *owner, wp::Editor *editor,
                       std::initializer_list<QDialog *> allePaletten)
{
    PalettenSchliessen(allePaletten);
    if (!palette)
        palette = new Palette(owner);
    palette->aWPT = editor;
    return palette;
}

// The field palettes of a window that edits documents with fields: the data
// field, form field and check-box palettes, at most one of them open.
class TWPFeldPaletten {
public:
    // Closes the one that is open.
    void schliessen();
    // The palette made ready to show: the others closed, created on first use.
    TfrmWPDatenfeld *datenfeld(QWidget *owner, wp::Editor *editor);
    TfrmWPFormularfeld *formularfeld(QWidget *owner, wp::Editor *editor);
    TfrmWPAnkreuzfeld *ankreuzfeld(QWidget *owner, wp::Editor *editor);
    // Deletes the palettes when their window closes.
    void loeschen();
    TfrmWPDatenfeld *datenfeldPalette() const { return FDatenfeld; }
    TfrmWPFormularfeld *formularfeldPalette() const { return FFormularfeld; }
    TfrmWPAnkreuzfeld *ankreuzfeldPalette() const { return FAnkreuzfeld; }

private:
    QPointer<TfrmWPDatenfeld> FDatenfeld;
    QPointer<TfrmWPFormularfeld> FFormularfeld;
    QPointer<TfrmWPAnkreuzfeld> FAnkreuzfeld;
};
