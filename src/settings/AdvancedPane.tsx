import { useState } from 'react';
import { DEFAULT_PREFS, PREF_KEYS } from '../shared/prefs';
import { usePrefs } from '../shared/prefs-provider';
import { Group, Row } from './Row';

export function AdvancedPane() {
  const { setPref } = usePrefs();
  const [asking, setAsking] = useState(false);
  const reset = () => {
    // Only the presentation preferences: the engine and its annotations are not asked anything.
    for (const key of PREF_KEYS) {
      const value = DEFAULT_PREFS[key];
      setPref(key, (typeof value === 'object' && value !== null ? { ...value } : value) as never);
    }
    setAsking(false);
  };
  return (
    <Group title="Advanced">
      <Row label="Reset settings" description="Restores every preference. Your bookmarks, highlights and notes are untouched." danger>
        <button type="button" className="zvo-btn zvo-btn-danger" onClick={() => setAsking(true)} disabled={asking}>
          Reset settings
        </button>
      </Row>
      {asking && (
        <div role="group" aria-label="Reset every setting?" className="qw-chrome-settings-confirm">
          <p>Reset every setting?</p>
          <button type="button" className="zvo-btn zvo-btn-danger" onClick={reset}>
            Reset
          </button>
          <button type="button" className="zvo-btn zvo-btn-ghost" onClick={() => setAsking(false)}>
            Cancel
          </button>
        </div>
      )}
    </Group>
  );
}
