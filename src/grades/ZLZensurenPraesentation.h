#pragma once
// The conference presentation: the pupil on display through a list template,
// for a projector. The template's [expressions] are answered from the pupil,
// the school, the print selection and the current report card's fields.

#include <QDate>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/report/Fwd.h"
#include "platform/ui/WidgetsFwd.h"

class TFormularDaten;
class TZLSchueler;
class TZLSchule;
struct TPrintSelection;

struct TPraesentationsDaten {
    const TZLSchueler *Schueler = nullptr;
    const TZLSchule *Schule = nullptr;
    const TFormularDaten *Zeugnis = nullptr;
    const TPrintSelection *Auswahl = nullptr; // nullptr: the program's print selection
    QDate Heute;                              // invalid: today
};

// A name of group "Zeugnis": averages and counts of the carrier, else its field.
QString PraesentationsZeugnisWert(const QString &name, const TFormularDaten &daten);
// Answers one [expression]; false leaves the engine's own value.
bool PraesentationsWert(const QString &expression, const TPraesentationsDaten &daten, QVariant &value);

class TZensurenPraesentation : public QWidget {
    Q_OBJECT
public:
    // The built-in template's resource name.
    static const QString Musterformular;

    // The list-template chooser on a folder, set at start-up: the chosen file,
    // empty when cancelled. Unset, "Formulare bearbeiten..." stays disabled.
    static std::function<QString(QWidget *owner, const QString &rootDir)> &VorlageWaehlen();

    explicit TZensurenPraesentation(QWidget *parent = nullptr);
    ~TZensurenPraesentation() override;

    // The presentations' template folder.
    static QString Vorlagenordner();
    // From the file of FormularBMNoten when it exists, else the built-in one; false with a message.
    bool VorlageLaden();
    QString VorlageName() const { return FVorlage; }
    // The photo for the picture objects "Schuelerfoto"/"Bild"; a null image shows none.
    void SetFoto(const QImage &foto) { FFoto = foto; }
    // Prepares the pages anew and shows them.
    bool Zeigen(const TPraesentationsDaten &daten);

    // 100: 100 %, 1: page width, anything else: whole page.
    int BeamerZoom() const { return FBeamerZoom; }
    void setBeamerZoom(int zoom);
    bool Vollbild() const;

    QMenu *Menu() const { return FMenu; }
    report::PreviewWidget *Vorschau() const { return frxPreview1; }
    report::Report &Bericht() { return *frxReport1; }

    // Menu commands.
    void VollbildUmschalten(bool an);
    void FormularAuswaehlen();
    void FormulareBearbeiten();
    void FormularDrucken();

Q_SIGNALS:
    void vollbildGeaendert(bool an);
    // Another template was chosen or edited: the owner shows the pupil anew.
    void vorlageGeaendert();

private:
    void zoomAnwenden();

    std::unique_ptr<report::Report> frxReport1;
    report::PreviewWidget *frxPreview1;
    QMenu *FMenu;
    QAction *FVollbild;
    QString FVorlage;
    QImage FFoto;
    int FBeamerZoom = 0;
};
