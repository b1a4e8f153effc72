#pragma once

class CMessageRouter;

// One part of the controller, with the messages it owns and its share of
// start-up and exit. The controller starts its components in a fixed order
// and stops them in the reverse order, so what started last stops first.
class CComponent {
public:
    virtual ~CComponent() = default;

    // Adds the routes of the messages the component owns.
    virtual void RegisterRoutes(CMessageRouter&) {}
    // Its part of start-up (the window's creation).
    virtual void Start() {}
    // Its part of the exit sequence; also called when Start never ran.
    virtual void Stop() {}
};
