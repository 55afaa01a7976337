// Precompiled header: the Qt headers nearly every file of the project includes.
#pragma once
#ifdef __cplusplus
#include <QtCore/QtCore>
#include <QtGui/QtGui>
#include <QtWidgets/QtWidgets>
#include <QtSql/QtSql>
#include <QtXml/QtXml>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#endif
