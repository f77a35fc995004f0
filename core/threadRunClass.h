#pragma once

// The body of a worker that runs on a Stdthread without an event loop.
class threadRunClass
{
public:
    // The whole work of the thread; runs on the Stdthread and returns when
    // the work is done or the thread's stop flag is seen.
    virtual void threadCallbackFunc() = 0;
    // Called by the Stdthread's destructor once the thread has finished.
    virtual void threadStop() = 0;

protected:
    // Workers are never deleted through this interface.
    ~threadRunClass() = default;
};
