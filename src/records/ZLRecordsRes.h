#pragma once
// The built-in data of the pupil windows (sample subject list, group list) as
// Qt resources, and the type icons of stored documents and report cards.

#include <QIcon>
#include <QString>

#include "platform/ui/Fwd.h"

class QObject;
class QStyledItemDelegate;

// The program library is static, so the resources are registered on use.
void InitRecordsResources();

// Index of a type's icon ("PDF", "DOCX", "JPG", "NOTIZ" ...; letter case does not
// count), one picture per kind so that a scan, a PDF and a letter differ: 0 text,
// 1 word processing, 2 spreadsheet, 4 PDF, 5 picture, 6 note; -1 for an empty type.
int DokumentIcon(const QString &aTyp);
// The picture of that index; a null icon for -1.
QIcon DokumentTypSymbol(int index);
// Paints the icon of the type held in column typCol at the right edge of the cells it is set on.
QStyledItemDelegate *DokumentTypDelegate(ui::StringGridModel *grid, int typCol, QObject *parent);
