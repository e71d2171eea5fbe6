#pragma once
// A save point: a zone along the track that records where the car comes
// back after a failure. Whatever enters counts as a contact.

#include "platform/engine/Behaviour.h"

namespace pc {

class SavePoints : public Behaviour {
 public:
  const char* typeName() const override { return "SavePoints"; }
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace pc
