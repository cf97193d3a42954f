// The panes of the Settings dialog: a category maps to one pane, so a pane joins without
// touching the dialog.
import { useEffect, useState, type ReactNode } from 'react';
import type { SettingsCategory } from '../shared/seams';

export const SETTINGS_CATEGORIES: readonly SettingsCategory[] = [
  'General',
  'Appearance',
  'Reading',
  'Annotations',
  'Sync',
  'Shortcuts',
  'Advanced',
  'About',
];

export interface SettingsPane {
  category: SettingsCategory;
  order: number;
  render: () => ReactNode;
}

const panes = new Map<SettingsCategory, SettingsPane>();
const listeners = new Set<() => void>();

function notify(): void {
  for (const l of Array.from(listeners)) l();
}

export function registerSettingsPane(pane: SettingsPane): () => void {
  panes.set(pane.category, pane);
  notify();
  return () => {
    if (panes.get(pane.category) === pane) panes.delete(pane.category);
    notify();
  };
}

export function subscribeSettingsPanes(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function getSettingsPanes(): SettingsPane[] {
  return Array.from(panes.values()).sort((a, b) => a.order - b.order);
}

export function useSettingsPanes(): SettingsPane[] {
  const [list, setList] = useState<SettingsPane[]>(getSettingsPanes);
  useEffect(() => {
    const read = () => setList(getSettingsPanes());
    const stop = subscribeSettingsPanes(read);
    // Panes registered in the same pass, before this subscription, are read here.
    read();
    return stop;
  }, []);
  return list;
}
