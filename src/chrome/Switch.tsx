export interface SwitchProps {
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
  disabled?: boolean;
}

// The checkbox carries the state; the design sheet draws the pill and the knob from the two spans.
export function Switch({ label, checked, onChange, disabled }: SwitchProps) {
  return (
    <label className="zvo-switch">
      <input
        type="checkbox"
        role="switch"
        aria-label={label}
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange(e.currentTarget.checked)}
      />
      <span className="zvo-switch-track" aria-hidden="true" />
      <span className="zvo-switch-thumb" aria-hidden="true" />
    </label>
  );
}
