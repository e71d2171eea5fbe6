/*
 * Gives each object a shared cell and a rising id; destruction nulls the cell.
 */
#include "platform/engine/Object.h"

namespace pc {
namespace {
uint64_t g_nextId = 1;
}

Object::Object() : m_cell(std::make_shared<Cell>(Cell{this})), m_id(g_nextId++) {}

// Refs share the cell and so outlive the object, reading null.
Object::~Object() { m_cell->object = nullptr; }

}  // namespace pc
