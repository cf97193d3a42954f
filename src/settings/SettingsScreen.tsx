import { useEffect, useState } from 'react';
import { RailPane } from '../reader/RailPane';
import { useCoarsePointer } from '../shared/layout';
import type { SettingsCategory } from '../shared/seams';
import { AboutPane } from '../help/AboutPane';
import { AdvancedPane } from './AdvancedPane';
import { AppearancePane } from './AppearancePane';
import { ReadingPane } from './ReadingPane';
import { registerSettingsPane, useSettingsPanes, type SettingsPane } from './registry';
import { ShortcutsPane } from './ShortcutsPane';
import { SyncPane } from './SyncPane';

export const SETTINGS_PANES: readonly SettingsPane[] = [
  { category: 'Appearance', order: 20, render: () => <AppearancePane /> },
  { category: 'Reading', order: 30, render: () => <ReadingPane /> },
  { category: 'Sync', order: 40, render: () => <SyncPane /> },
  { category: 'Shortcuts', order: 50, render: () => <ShortcutsPane /> },
  { category: 'Advanced', order: 60, render: () => <AdvancedPane /> },
  { category: 'About', order: 90, render: () => <AboutPane /> },
];

export function SettingsScreen({ category, onClose }: { category?: SettingsCategory; onClose: () => void }) {
  const coarse = useCoarsePointer();
  useEffect(() => {
    const removers = SETTINGS_PANES.filter((p) => !(coarse && p.category === 'Shortcuts')).map(registerSettingsPane);
    return () => {
      for (const remove of removers) remove();
    };
  }, [coarse]);
  useEffect(() => {
    // About's notices are a large chunk of their own: start fetching it while the dialog opens.
    import('virtual:licence-notices').catch(() => undefined);
  }, []);
  const panes = useSettingsPanes();
  const [current, setCurrent] = useState<SettingsCategory | null>(category ?? null);
  const items = panes.map((p) => ({ id: p.category, name: p.category, pane: p }));
  const item = items.find((i) => i.id === current) ?? null;
  return (
    <RailPane
      label="Settings"
      items={items}
      current={item}
      onCurrent={(i) => setCurrent(i === null ? null : i.pane.category)}
      renderPane={(i) => <div key={i.id}>{i.pane.render()}</div>}
      onClose={onClose}
      selectable={false}
    />
  );
}
