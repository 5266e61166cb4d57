#pragma once
// The app-wide KOT state: a list of KotModel, empty from the start.
#include "blocs/cubit.h"
#include "models/kot.h"

#include <QList>

class KotCubit : public Cubit<QList<KotModel>> {
    Q_OBJECT
public:
    explicit KotCubit(QObject *parent = nullptr) : Cubit<QList<KotModel>>({}, parent) {}
};
