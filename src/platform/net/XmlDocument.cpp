/*
 * Wraps a pugixml tree and lets callers walk it through XmlNode handles that carry just a raw node
 * pointer. Parse builds the tree, root gives the first handle, and further handles come from
 * scanning sibling lists. The XmlDocument owns the tree, so handles and the string views they
 * return must not outlive it.
 */
#include "platform/net/XmlDocument.h"

#include <pugixml.hpp>

namespace pc {

namespace {
pugi::xml_node Node(void* p) { return pugi::xml_node(static_cast<pugi::xml_node_struct*>(p)); }
void* Raw(pugi::xml_node n) { return n.internal_object(); }
}  // namespace

struct XmlDocument::Impl {
  pugi::xml_document doc;
};

XmlDocument::XmlDocument(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
XmlDocument::~XmlDocument() = default;

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view text, std::string& error) {
  auto impl = std::make_unique<Impl>();
  // Entities and DOCTYPE are not expanded by pugixml, so a document cannot grow past its text.
  const pugi::xml_parse_result result =
      impl->doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    error = std::string(result.description()) + " at byte " + std::to_string(result.offset);
    return nullptr;
  }
  return std::unique_ptr<XmlDocument>(new XmlDocument(std::move(impl)));
}

XmlNode XmlDocument::root(std::string_view name) const {
  pugi::xml_node e = m_impl->doc.document_element();
  if (!e || name != e.name()) return {};
  return XmlNode(Raw(e));
}

std::string_view XmlNode::name() const { return m_node ? Node(m_node).name() : ""; }

XmlNode XmlNode::child(std::string_view name) const {
  if (!m_node) return {};
  for (pugi::xml_node c = Node(m_node).first_child(); c; c = c.next_sibling()) {
    // Text nodes share the sibling list with elements, so the type is tested as well as the name.
    if (c.type() == pugi::node_element && name == c.name()) return XmlNode(Raw(c));
  }
  return {};
}

XmlNode XmlNode::firstChild() const {
  if (!m_node) return {};
  for (pugi::xml_node c = Node(m_node).first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return XmlNode(Raw(c));
  }
  return {};
}

XmlNode XmlNode::nextSibling() const {
  if (!m_node) return {};
  for (pugi::xml_node c = Node(m_node).next_sibling(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return XmlNode(Raw(c));
  }
  return {};
}

size_t XmlNode::childCount() const {
  size_t n = 0;
  // Walks the list anew on every call; a null node counts 0 because firstChild returns a null
  // node.
  for (XmlNode c = firstChild(); c; c = c.nextSibling()) ++n;
  return n;
}

// Takes the first text child alone: for an element holding x, a child element, then y, the result
// is x.
std::string_view XmlNode::text() const { return m_node ? Node(m_node).child_value() : ""; }

}  // namespace pc
