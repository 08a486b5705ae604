#pragma once

// The one keyboard question the bus loop asks: is Esc held (or an orderly quit requested)?
class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual bool escDown() = 0;
};
