import type { ReactNode } from 'react';

export function Row({ label, description, danger, children }: { label: ReactNode; description?: ReactNode; danger?: boolean; children?: ReactNode }) {
  return (
    <div className={danger === true ? 'zvo-settings-row zvo-setting-danger' : 'zvo-settings-row'}>
      <div className="qw-chrome-setting-text">
        <div className="zvo-settings-label">{label}</div>
        {description !== undefined && description !== null && <div className="zvo-setting-desc">{description}</div>}
      </div>
      {children !== undefined && <div className="qw-chrome-setting-control">{children}</div>}
    </div>
  );
}

export function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="qw-chrome-settings-group" aria-label={title}>
      <h3 className="zvo-settings-group-title">{title}</h3>
      {children}
    </section>
  );
}
