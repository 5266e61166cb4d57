#pragma once
// State holders: a QObject holding the current immutable state; screens listen to changed().
#include <QObject>

#include <utility>

class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isClosed() const { return m_closed; }
    // Later emits are dropped; the screen closes its holder when it goes away.
    void close() { m_closed = true; }
Q_SIGNALS:
    void changed();

protected:
    bool m_closed = false;
};

template <class State> class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject *parent = nullptr) : CubitBase(parent), m_state(std::move(initial))
    {
    }
    const State &state() const { return m_state; }

protected:
    void emitState(State s)
    {
        if (m_closed)
            return;
        m_state = std::move(s);
        Q_EMIT changed();
    }

private:
    State m_state;
};
