#pragma once

#include "core/CallRelay.h"

#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

// Work that would hold up the window's thread (an encoder run, above all, which may take as
// long as the encoder hangs) runs on a pool; its result comes back to the window's thread
// through a relay. The widgets that wait for it show a busy cursor meanwhile.
class TBackground {
public:
    // The pool must wait for its tasks before whatever they use goes; the relay's owner (and
    // with it the relay) must outlive the pool, or results are dropped with it.
    TBackground(QThreadPool* pool, TCallRelay* relay) : Pool(pool), Relay(relay) {}

    // Runs `work` on the pool; `done` gets its result on the window's thread unless one of the
    // `waiting` widgets has gone by then. `work` must not touch widgets or globals.
    template <typename Result>
    void Run(std::initializer_list<QWidget*> waiting, std::function<Result()> work,
             std::function<void(Result)> done) const {
        auto busy = std::make_shared<TBusy>(waiting);
        Pool->start([relay = Relay, busy = std::move(busy), work = std::move(work),
                     done = std::move(done)]() mutable {
            // The busy marks are handed on with the call: they end on the window's thread.
            try {
                Result result = work();
                relay->Post([busy = std::move(busy), done = std::move(done),
                             result = std::move(result)]() mutable {
                    if (busy->Alive())
                        done(std::move(result));
                });
            } catch (const std::exception& e) {
                relay->Post([busy = std::move(busy), message = QString::fromUtf8(e.what())] {
                    busy->Fail(message);
                });
            }
        });
    }

private:
    // A busy cursor on each waiting widget while at least one run waits for it.
    class TBusy {
    public:
        explicit TBusy(std::initializer_list<QWidget*> widgets);
        ~TBusy();
        bool Alive() const;
        // A run that failed says why, as an action's failure does.
        void Fail(const QString& message) const;

    private:
        QList<QPointer<QWidget>> Widgets;
    };

    QThreadPool* Pool;
    TCallRelay* Relay;
};
