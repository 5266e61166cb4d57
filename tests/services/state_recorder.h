#pragma once
// Records the index of every state a holder emits, in order.
#include <QList>
#include <QObject>

#include <variant>

template <class Holder> class StateRecorder {
public:
    explicit StateRecorder(Holder &holder) : m_holder(holder)
    {
        QObject::connect(&holder, &Holder::changed, &holder, [this] {
            m_indexes.append(int(m_holder.state().index()));
        });
    }
    const QList<int> &indexes() const { return m_indexes; }

private:
    Holder &m_holder;
    QList<int> m_indexes;
};

template <class Variant, class T> constexpr int stateIndex()
{
    return int(Variant(T{}).index());
}
