/*
 * Gives every entry of the sound table its own audio source when the manager is created, then
 * starts and silences entries by name through those sources. Until Awake has filled in the
 * sources, play and Stop find the entry but do nothing.
 */
#include "foundation/SoundManager.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneManager.h"

namespace pc {

void SoundManager::Awake() {
  _instance = this;
  for (sound& s : sounds) {
    auto* source = gameObject()->AddComponent<AudioSource>();
    source->clip = s.clip;
    source->volume = s.volume;
    source->pitch = s.pitch;
    source->loop = s.loop;
    source->spatialBlend = s.blend;
    const bool music = std::find(musicEntries.begin(), musicEntries.end(), s.name) != musicEntries.end();
    source->outputGroup = music ? MusicGroup : Master;
    s.source = source;
  }
}

sound* SoundManager::Find(std::string_view name) {
  for (sound& s : sounds) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

void SoundManager::play(std::string_view name) {
  sound* s = Find(name);
  if (!s) {
    Debug::LogWarning("check the sound");
    return;
  }
  if (!s->source) return;
  // Stop disables the source, so it has to be enabled again before it can play.
  s->source->setEnabled(true);
  s->source->Play();
}

void SoundManager::Stop(std::string_view name) {
  sound* s = Find(name);
  if (s && s->source) s->source->setEnabled(false);
}

void soundInGame3d::OnEnable() {
  Car3d_audio = GetComponent<AudioSource>();
  // Sets the source both ways, so it is also switched off in any other scene.
  if (Car3d_audio) Car3d_audio->setEnabled(SceneManager::GetActiveScene().name == "Zantorel");
}

}  // namespace pc
