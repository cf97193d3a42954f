import { accents } from '../design/zvo-accents';
import { Segmented } from '../chrome/Segmented';
import { useCoarsePointer } from '../shared/layout';
import { usePrefs } from '../shared/prefs-provider';
import { Group, Row } from './Row';


export function AppearancePane() {
  const { prefs, setPref } = usePrefs();
  const coarse = useCoarsePointer();
  return (
    <Group title="Appearance">
      <Row label="Theme" description="Follows the system appearance unless you pick one.">
        <Segmented
          label="Theme"
          value={prefs['theme.mode']}
          options={[
            { value: 'light', label: 'Light' },
            { value: 'dark', label: 'Dark' },
            { value: 'system', label: 'System' },
          ]}
          onChange={(v) => setPref('theme.mode', v)}
        />
      </Row>
      <Row
        label="Accent"
        description={
          coarse
            ? 'Links and markers. Scripture stays ink, apart from the words of Christ when those are set in blue.'
            : 'Links, markers and the verse cursor. Scripture stays ink, apart from the words of Christ when those are set in blue.'
        }
      >
        <select className="zvo-select" aria-label="Accent" value={prefs['theme.accent']} onChange={(e) => setPref('theme.accent', e.currentTarget.value)}>
          {accents.map((a) => (
            <option key={a.key} value={a.key}>
              {a.label}
            </option>
          ))}
        </select>
      </Row>
      <Row label="Density">
        <Segmented
          label="Density"
          value={prefs['ui.density'] === 'dense' ? 'compact' : prefs['ui.density']}
          options={[
            { value: 'comfortable', label: 'Comfortable' },
            { value: 'compact', label: 'Compact' },
          ]}
          onChange={(v) => setPref('ui.density', v)}
        />
      </Row>
    </Group>
  );
}
